#include "platform/os/background_closer.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <exception>

namespace quendle::platform {

void BackgroundCloser::close(int fd) {
    wait();
    // The thread takes no signal: those that end the program are held back
    // by the caller while it replaces a file, and must wait for it, not end
    // the program through this thread.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    bool started = false;
    try {
        thread_ = std::thread([fd] { ::close(fd); });
        started = true;
    } catch (const std::exception&) {
        // No thread to be had: the caller waits for the close instead.
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (!started) ::close(fd);
}

void BackgroundCloser::wait() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace quendle::platform
