// Turns the bytes a terminal sends into PC keys. A pure state machine: it is
// handed the bytes and the time they arrived, and reads no clock itself.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/screen/key.h"

namespace quendle::platform {

class KeyDecoder {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    // Esc alone, or a sequence cut short, once no further byte came for this long.
    static constexpr std::chrono::milliseconds kSequenceTimeout{50};

    // Takes bytes that arrived at `now`; a pending sequence that timed out
    // before them is ended first.
    void feed(std::string_view bytes, TimePoint now);
    // Ends a pending sequence that has timed out by `now`: a lone Esc becomes
    // the Esc key, Esc O becomes Alt-O, anything else unfinished is dropped.
    void expire(TimePoint now);
    // When the pending sequence times out, if one is pending.
    std::optional<TimePoint> deadline() const;

    bool hasKey() const { return !keys_.empty(); }
    std::optional<Key> next();

private:
    enum class State { Ground, Escape, Csi, LinuxFunction, Ss3, Utf8 };

    void take(unsigned char byte);
    void takeGround(unsigned char byte);
    void takeEscape(unsigned char byte);
    void takeSequence(unsigned char byte);
    void takeUtf8(unsigned char byte);
    void finishSequence(unsigned char final);
    void startUtf8(unsigned char lead);
    void reset();
    void emit(Key key) { keys_.push_back(key); }

    State state_ = State::Ground;
    std::string params_;  // parameter and intermediate bytes of a CSI or SS3 sequence
    char32_t codePoint_ = 0;
    int utf8Remaining_ = 0;
    TimePoint lastByte_{};
    std::deque<Key> keys_;
};

}  // namespace quendle::platform
