#include "platform/os/clock.h"

#include <time.h>

namespace quendle::platform {

namespace {

// The precise clock for both the second shown and the time to the next one:
// time() may lag it by a tick, and a wake-up at the turn would still see the
// old second.
timespec realTime() {
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return t;
}

}  // namespace

DateTime SystemClock::now() const {
    std::time_t t = realTime().tv_sec;
    std::tm local{};
    localtime_r(&t, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
}

std::chrono::milliseconds SystemClock::untilNextSecond() const {
    using namespace std::chrono;
    auto intoSecond = nanoseconds(realTime().tv_nsec);
    // Rounded up, and a millisecond on, so the wake-up lands past the turn.
    return ceil<milliseconds>(seconds{1} - intoSecond) + milliseconds{1};
}

}  // namespace quendle::platform
