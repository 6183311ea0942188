/*
 * Keys from poll() and wait() both pass through noteInsert(), so the insert state is kept here and
 * replaces whatever the device reports.
 */
#include "platform/screen/keyboard.h"

namespace quendle::platform {

std::optional<Key> Keyboard::noteInsert(std::optional<Key> key) {
    if (key && *key == keys::kIns) insert_ = !insert_;
    return key;
}

std::optional<Key> Keyboard::poll(std::chrono::milliseconds limit) {
    return noteInsert(read(limit));
}

Key Keyboard::wait() {
    for (;;) {
        // An empty read is simply asked again.
        if (auto key = noteInsert(read(std::nullopt))) return *key;
    }
}

LockStates Keyboard::locks() const {
    LockStates states = deviceLocks();
    states.insert = insert_;
    return states;
}

}  // namespace quendle::platform
