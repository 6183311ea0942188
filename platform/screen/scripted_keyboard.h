// A keyboard that plays back a script of keys, for driving the card manager
// without a terminal. Timed waits never sleep.
#pragma once

#include <deque>
#include <stdexcept>
#include <string_view>

#include "platform/screen/keyboard.h"

namespace quendle::platform {

// Thrown when the card manager asks for a key after the script has run out,
// so that a test's run of the main loop ends there.
struct ScriptEnded : std::runtime_error {
    ScriptEnded() : std::runtime_error("key script ended") {}
};

class ScriptedKeyboard : public Keyboard {
public:
    void push(Key key) { keys_.push_back(key); }
    // Each byte of `text` as a character key.
    void type(std::string_view text);
    void setLocks(LockStates states) { locks_ = states; }
    std::size_t pending() const { return keys_.size(); }

    bool keyWaiting(std::chrono::milliseconds limit) override;
    void clearScrollLock() override { locks_.scroll = false; }

protected:
    // With the script empty, one poll with a limit comes back empty (so an
    // idle loop runs once), and the next request ends the script.
    std::optional<Key> read(std::optional<std::chrono::milliseconds> limit) override;
    LockStates deviceLocks() const override { return locks_; }

private:
    std::deque<Key> keys_;
    LockStates locks_;
    bool idledOnce_ = false;
};

}  // namespace quendle::platform
