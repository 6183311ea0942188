#include "platform/os/bounded_write.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace quendle::platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

// A driver without poll support reports every descriptor writable at once;
// a short pause between refused writes keeps the wait from spinning there.
constexpr std::chrono::milliseconds kRetryPause{10};

void pause(std::chrono::milliseconds length) {
    timespec span{0, static_cast<long>(std::chrono::nanoseconds(length).count())};
    while (::nanosleep(&span, &span) != 0 && errno == EINTR) {
    }
}

}  // namespace

int writeWhileTaken(int fd, std::string_view bytes, std::chrono::milliseconds stallLimit) {
    auto deadline = SteadyClock::now() + stallLimit;
    bool waited = false;
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            deadline = SteadyClock::now() + stallLimit;
            waited = false;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return errno;
        if (n == 0) return EIO;

        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
        if (left.count() <= 0) return ETIMEDOUT;
        if (waited) pause(std::min(left, kRetryPause));
        pollfd writable{fd, POLLOUT, 0};
        if (::poll(&writable, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) {
            return errno;
        }
        // An error or hang-up there shows in the next write.
        waited = true;
    }
    return 0;
}

std::string durationText(std::chrono::milliseconds limit) {
    auto count = limit.count();
    return count % 1000 == 0 ? std::to_string(count / 1000) + " s" : std::to_string(count) + " ms";
}

}  // namespace quendle::platform
