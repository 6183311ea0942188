/*
 * Blocks the four ending signals for the object's life, then puts the earlier mask back rather
 * than unblocking them, so nested holds work.
 */
#include "platform/os/deferred_signals.h"

#include <initializer_list>

namespace quendle::platform {

DeferredSignals::DeferredSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : {SIGINT, SIGQUIT, SIGHUP, SIGTERM}) sigaddset(&held, signal);
    sigprocmask(SIG_BLOCK, &held, &previous_);
}

DeferredSignals::~DeferredSignals() {
    sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace quendle::platform
