// Start-up to a drawn card screen, and one Down key to the redrawn card, on
// card files of 10 and 100,000 cards. Browsing reads only the cards it shows,
// so both should stay flat as the file grows.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "cardfile/card_record.h"
#include "manager/navigation.h"
#include "manager/session.h"
#include "manager/start_up.h"
#include "platform/clock.h"
#include "platform/scripted_keyboard.h"
#include "platform/text_screen.h"

namespace {

namespace fs = std::filesystem;
using namespace quendle;

// A directory holding QUIL.DAT with `cards` cards in name order.
class CardDirectory {
public:
    explicit CardDirectory(std::int64_t cards) {
        std::string pattern = (fs::temp_directory_path() / "quendle-bench-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
        std::ofstream out(path_ / "QUIL.DAT", std::ios::binary);
        cardfile::CardRecord record;
        for (std::int64_t i = 0; i < cards; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "NAME %07lld", static_cast<long long>(i));
            record.setField(cardfile::Field::Name, name);
            out.write(record.data(), cardfile::kRecordSize);
        }
    }
    ~CardDirectory() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

struct Manager {
    platform::TextScreen screen;
    platform::ScriptedKeyboard keys;
    platform::FixedClock clock{{2024, 3, 5, 7, 8, 9}};
    manager::Session session{screen, keys, clock};
};

void StartUp(benchmark::State& state) {
    CardDirectory dir(state.range(0));
    fs::current_path(dir.path());
    for (auto _ : state) {
        Manager m;
        manager::startUp(m.session);
        benchmark::DoNotOptimize(m.screen.memory().data());
    }
    fs::current_path(fs::temp_directory_path());
}

void DownKey(benchmark::State& state) {
    CardDirectory dir(state.range(0));
    fs::current_path(dir.path());
    Manager m;
    manager::startUp(m.session);
    for (auto _ : state) {
        manager::nextCard(m.session);
        benchmark::DoNotOptimize(m.screen.memory().data());
    }
    fs::current_path(fs::temp_directory_path());
}

BENCHMARK(StartUp)->Arg(10)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(DownKey)->Arg(10)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
