// The system clock: the wait it names for the next second ends with that
// second shown.
#include "platform/os/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace quendle::platform {
namespace {

TEST(SystemClock, AfterTheWaitToTheNextSecondTheNextSecondShows) {
    SystemClock clock;
    DateTime before = clock.now();
    std::chrono::milliseconds wait = clock.untilNextSecond();
    EXPECT_GT(wait.count(), 0);
    EXPECT_LE(wait.count(), 1001);
    std::this_thread::sleep_for(wait);
    EXPECT_NE(clock.now().second, before.second);
}

}  // namespace
}  // namespace quendle::platform
