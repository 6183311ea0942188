// Closing descriptors off the caller's path. The last close of a file that
// was replaced frees its cached pages and its blocks (and trims them, on a
// disk mounted so), which for a large file takes about as long as writing
// it; nothing the caller does next needs that done.
#pragma once

#include <thread>

namespace quendle::platform {

class BackgroundCloser {
public:
    BackgroundCloser() = default;
    ~BackgroundCloser() { wait(); }
    BackgroundCloser(const BackgroundCloser&) = delete;
    BackgroundCloser& operator=(const BackgroundCloser&) = delete;

    // Closes `fd` on a thread of its own once the close before it is done,
    // or at once when no thread can be had. The close's own failure is not
    // reported: hand over only descriptors that were read through.
    void close(int fd);
    // Returns when every descriptor handed over is closed.
    void wait();

private:
    std::thread thread_;
};

}  // namespace quendle::platform
