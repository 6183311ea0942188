// Holds back the signals that would end the program (interrupt, quit,
// hang-up, terminate) while files are being replaced or cleaned up, so that a
// run is never cut off half-way; such a signal takes effect afterwards.
#pragma once

#include <signal.h>

namespace quendle::platform {

class DeferredSignals {
public:
    DeferredSignals();
    ~DeferredSignals();
    DeferredSignals(const DeferredSignals&) = delete;
    DeferredSignals& operator=(const DeferredSignals&) = delete;

private:
    sigset_t previous_;
};

}  // namespace quendle::platform
