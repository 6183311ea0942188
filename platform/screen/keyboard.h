// The keyboard as the card manager sees it: keys without waiting, with a time
// limit or for good, and the lock states of the status line.
#pragma once

#include <chrono>
#include <optional>

#include "platform/screen/key.h"

namespace quendle::platform {

struct LockStates {
    bool num = false;
    bool caps = false;
    bool insert = false;
    bool scroll = false;
};

class Keyboard {
public:
    virtual ~Keyboard() = default;

    // A key if one arrives within `limit` (zero: only one already waiting).
    // Every Ins key toggles the insert lock, as the PC keyboard did.
    std::optional<Key> poll(std::chrono::milliseconds limit = std::chrono::milliseconds{0});
    // The next key, however long it takes.
    Key wait();
    // Whether a key arrives within `limit`; the key stays waiting.
    virtual bool keyWaiting(std::chrono::milliseconds limit) = 0;

    LockStates locks() const;
    // Switches Scroll Lock off where the device has one.
    virtual void clearScrollLock() {}
    // Whether the lock states can be read but their changes not waited for,
    // so that a program showing them must look again now and then.
    virtual bool locksNeedPolling() const { return false; }
    // While a line is typed every key is the character typed; otherwise the
    // device may read some characters as the Alt keys they also stand for.
    virtual void setTypingLine(bool) {}
    // From now on a poll with a time limit also ends, without a key, when
    // `fd` becomes readable (-1: no such descriptor); wait() and keyWaiting()
    // do not. Ignored by a keyboard that does not wait on descriptors.
    virtual void wakeOn(int fd) { static_cast<void>(fd); }

protected:
    // The next key within `limit`, or for good when there is none.
    virtual std::optional<Key> read(std::optional<std::chrono::milliseconds> limit) = 0;
    // Num, Caps and Scroll Lock as the device reports them; off where it cannot tell.
    virtual LockStates deviceLocks() const { return {}; }

private:
    std::optional<Key> noteInsert(std::optional<Key> key);
    bool insert_ = false;
};

// The keys read while it lives are a line being typed.
class TypingLine {
public:
    explicit TypingLine(Keyboard& keyboard) : keyboard_(keyboard) { keyboard_.setTypingLine(true); }
    ~TypingLine() { keyboard_.setTypingLine(false); }
    TypingLine(const TypingLine&) = delete;
    TypingLine& operator=(const TypingLine&) = delete;

private:
    Keyboard& keyboard_;
};

}  // namespace quendle::platform
