// Add card, Modify card and Find name on card files of 1,000, 10,000 and
// 100,000 cards, beside a plain copy of the same file. Every change reads the
// whole file to sort it, and a change that moves a card rewrites it beside
// the old one, so Add and a moving Modify should cost a small multiple of
// one copy; a Modify that leaves the order and a Find that the halving
// answers should stay nearly flat.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_manager.h"
#include "cardfile/card_record.h"
#include "manager/card_entry.h"
#include "manager/card_sort.h"
#include "manager/find_name.h"

namespace {

namespace fs = std::filesystem;
using namespace quendle;
using bench::CardDirectory;
using bench::Manager;
using bench::nameOf;

// A card whose name falls in the middle of the file.
void AddCard(benchmark::State& state) {
    CardDirectory dir(state.range(0));
    Manager m;
    for (auto _ : state) {
        m.enterFields({nameOf(state.range(0) / 2) + "A", "2 NEW ROAD", "", "", "", "", ""});
        manager::addCard(m.session);
        state.PauseTiming();
        m.reopen(dir, state.range(0));
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

// The middle card gets a new address; the file stays in order.
void ModifyInPlace(benchmark::State& state) {
    CardDirectory dir(state.range(0));
    Manager m;
    m.session.state.currentCard = state.range(0) / 2;
    for (auto _ : state) {
        m.enterFields({"", "3 OTHER ROAD", "", "", "", "", ""});
        manager::modifyCard(m.session);
    }
    state.SetComplexityN(state.range(0));
}

// The first card gets a name that sorts last: the file is rewritten.
void ModifyMovingTheCard(benchmark::State& state) {
    CardDirectory dir(state.range(0));
    Manager m;
    for (auto _ : state) {
        state.PauseTiming();
        m.reopen(dir, state.range(0));
        m.session.state.currentCard = 1;
        state.ResumeTiming();
        m.enterFields({"ZZ LAST", "", "", "", "", "", ""});
        manager::modifyCard(m.session);
    }
    state.SetComplexityN(state.range(0));
}

// A name the halving finds.
void FindName(benchmark::State& state) {
    CardDirectory dir(state.range(0));
    Manager m;
    std::string key = nameOf(state.range(0) / 3);
    for (auto _ : state) {
        m.session.state.searchKey = key;
        manager::findCardByKey(m.session);
    }
    state.SetComplexityN(state.range(0));
}

// A name on no card: after the halving the whole file is looked through.
void FindNameMissing(benchmark::State& state) {
    CardDirectory dir(state.range(0));
    Manager m;
    for (auto _ : state) {
        m.session.state.searchKey = "NOBODY";
        manager::findCardByKey(m.session);
    }
    state.SetComplexityN(state.range(0));
}

// The sort alone on cards in random order: n log n.
void SortShuffled(benchmark::State& state) {
    std::vector<cardfile::CardRecord> cards(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0; i < cards.size(); ++i) {
        cards[i].setField(cardfile::Field::Name, nameOf(static_cast<std::int64_t>(i)));
    }
    std::shuffle(cards.begin(), cards.end(), std::mt19937(7));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<cardfile::CardRecord> records = cards;
        state.ResumeTiming();
        manager::sortByName(records);
        benchmark::DoNotOptimize(records.data());
    }
    state.SetComplexityN(state.range(0));
}

// The yardstick: the card file read and written to a new file once, flushed
// to disk as the sort's write-back is (range 1) or not (range 0).
void CopyFile(benchmark::State& state) {
    CardDirectory dir(state.range(0));
    bool flush = state.range(1) != 0;
    std::string buffer(1 << 16, '\0');
    for (auto _ : state) {
        int in = ::open("QUIL.DAT", O_RDONLY);
        int out = ::open("COPY.DAT", O_WRONLY | O_CREAT | O_TRUNC, 0666);
        ssize_t got;
        while ((got = ::read(in, buffer.data(), buffer.size())) > 0) {
            if (::write(out, buffer.data(), static_cast<std::size_t>(got)) != got) {
                state.SkipWithError("write failed");
            }
        }
        if (flush) ::fsync(out);
        ::close(in);
        ::close(out);
    }
    state.SetComplexityN(state.range(0));
}

constexpr std::int64_t kSizes[] = {1'000, 10'000, 100'000};

void sizes(benchmark::internal::Benchmark* b) {
    for (auto n : kSizes) b->Arg(n);
    b->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

BENCHMARK(AddCard)->Apply(sizes);
BENCHMARK(ModifyInPlace)->Apply(sizes);
BENCHMARK(ModifyMovingTheCard)->Apply(sizes);
BENCHMARK(FindName)->Apply(sizes);
BENCHMARK(FindNameMissing)->Apply(sizes);
BENCHMARK(SortShuffled)
    ->Arg(kSizes[0])
    ->Arg(kSizes[1])
    ->Arg(kSizes[2])
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);
BENCHMARK(CopyFile)
    ->ArgsProduct({{kSizes[0], kSizes[1], kSizes[2]}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
