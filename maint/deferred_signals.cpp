/*
 * Blocks SIGINT, SIGQUIT, SIGHUP and SIGTERM for the object's life, then restores the saved mask,
 * so objects can nest.
 */
#include "maint/deferred_signals.h"

#include <initializer_list>

namespace quendle::maint {

DeferredSignals::DeferredSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : {SIGINT, SIGQUIT, SIGHUP, SIGTERM}) sigaddset(&held, signal);
    sigprocmask(SIG_BLOCK, &held, &previous_);
}

DeferredSignals::~DeferredSignals() {
    sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace quendle::maint
