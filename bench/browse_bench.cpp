// Start-up to a drawn card screen, one Down key to the redrawn card, and the
// card screen shown again after another program changed the file, on card
// files of 10 to 1,000,000 cards. Browsing reads only the cards it shows, so
// all should stay flat as the file grows; showing a change should cost no
// more than twice a start-up.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "bench/bench_manager.h"
#include "manager/card_screen/card_screen.h"
#include "manager/card_screen/navigation.h"
#include "manager/files/outside_change.h"

namespace {

using namespace quendle;
using bench::CardDirectory;
using bench::Manager;
namespace fs = std::filesystem;

void StartUp(benchmark::State& state) {
    CardDirectory dir(state.range(0));
    for (auto _ : state) {
        Manager m;
        benchmark::DoNotOptimize(m.screen.memory().data());
    }
}

void DownKey(benchmark::State& state) {
    CardDirectory dir(state.range(0));
    Manager m;
    for (auto _ : state) {
        manager::nextCard(m.session);
        benchmark::DoNotOptimize(m.screen.memory().data());
    }
}

// Another program puts a new file in place, by a rename, and the manager's
// idle tick shows it: in turn a file with one card more before the card on
// show (which moves) and the file as it was.
void OutsideChange(benchmark::State& state) {
    const std::int64_t cards = state.range(0);
    CardDirectory dir(cards);
    const fs::path folder = dir.cardFile().parent_path();
    const fs::path versions[] = {folder / "CHANGED", folder / "ORIGINAL"};
    fs::copy_file(dir.cardFile(), versions[1]);
    {
        std::ifstream in(dir.cardFile(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        cardfile::CardRecord added;
        added.setField(cardfile::Field::Name, bench::nameOf(cards / 2) + "A");
        bytes.insert(static_cast<std::size_t>(cards / 2 + 1) * cardfile::kRecordSize,
                     added.bytes());
        std::ofstream(versions[0], std::ios::binary) << bytes;
    }
    Manager m;
    m.session.state.currentCard = cards * 3 / 4 + 1;
    manager::showCurrentCard(m.session);
    const fs::path step = folder / "STEP";
    std::size_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The file the last round let go of is closed in the background,
        // as it is in the seconds between changes in use.
        m.session.cardFile.settle();
        fs::create_hard_link(versions[round++ % 2], step);
        fs::rename(step, dir.cardFile());
        state.ResumeTiming();
        manager::showOutsideChange(m.session);
        benchmark::DoNotOptimize(m.screen.memory().data());
    }
}

BENCHMARK(StartUp)->Arg(10)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(DownKey)->Arg(10)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(OutsideChange)->Arg(10)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
