// Start-up to a drawn card screen, and one Down key to the redrawn card, on
// card files of 10 and 100,000 cards. Browsing reads only the cards it shows,
// so both should stay flat as the file grows.
#include <benchmark/benchmark.h>

#include "bench/bench_manager.h"
#include "manager/card_screen/navigation.h"

namespace {

using namespace quendle;
using bench::CardDirectory;
using bench::Manager;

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

BENCHMARK(StartUp)->Arg(10)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(DownKey)->Arg(10)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
