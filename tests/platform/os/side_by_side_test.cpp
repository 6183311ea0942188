// Work split over threads: results come back in the order handed in, what a
// job throws comes back with it, and a parallel sort sorts as std::sort does.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/os/ordered_work.h"
#include "platform/os/parallel_sort.h"

namespace quendle::platform {
namespace {

// With no thread at all (none could be started), the taker runs each job.
class OrderedWorkOn : public testing::TestWithParam<unsigned> {};

TEST_P(OrderedWorkOn, ResultsComeBackInTheOrderHandedInWhateverOrderTheyFinish) {
    OrderedWork<int> work(GetParam(), 3);
    std::vector<int> taken;
    int next = 0;
    constexpr int kJobs = 40;
    while (static_cast<int>(taken.size()) < kJobs) {
        for (; next < kJobs && work.hasRoom(); ++next) {
            // Early jobs take longest, so later ones finish first.
            work.add([next] {
                std::this_thread::sleep_for(std::chrono::milliseconds((kJobs - next) % 7));
                if (next == 25) throw std::runtime_error("job 25");
                return next;
            });
        }
        try {
            taken.push_back(work.takeOldest());
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "job 25");
            taken.push_back(-1);
        }
    }
    std::vector<int> expected;
    for (int i = 0; i < kJobs; ++i) expected.push_back(i == 25 ? -1 : i);
    EXPECT_EQ(taken, expected);
    EXPECT_TRUE(work.empty());
}

INSTANTIATE_TEST_SUITE_P(Threads, OrderedWorkOn, testing::Values(0u, 4u));

TEST(ParallelSort, SortsAsStdSortDoes) {
    // On one processor the sort is std::sort itself.
    if (processorsAtHand() < 2) GTEST_SKIP() << "one processor at hand";
    std::mt19937 random(7);
    for (const std::size_t size : {std::size_t{10}, std::size_t{70000}, std::size_t{300001}}) {
        std::vector<std::uint32_t> values(size);
        for (auto& v : values) v = static_cast<std::uint32_t>(random() % 1000);  // many equal keys
        auto expected = values;
        std::sort(expected.begin(), expected.end());
        parallelSort(values.begin(), values.end(), std::less<>{});
        EXPECT_TRUE(values == expected) << size;
    }
}

}  // namespace
}  // namespace quendle::platform
