// Turns the bytes a terminal sends into PC keys. A pure state machine: it is
// handed the bytes and the time they arrived, and reads no clock itself.
#pragma once

#include <array>
#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/screen/key.h"

namespace quendle::platform {

// What the keys read are for. A line being typed takes every character as
// typed; commands take an 8-bit Alt letter (a byte or a character of 0xE1 to
// 0xFA, or 0xC1 to 0xDA with Shift or Caps Lock, as terminals send Alt with
// the eighth bit set) as that Alt key, and
// Esc followed by a letter within kAltEscapeTimeout as the Alt letter.
enum class KeyReading { Line, Commands };

class KeyDecoder {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    // Esc alone, or a sequence cut short, once no further byte came for this long.
    static constexpr std::chrono::milliseconds kSequenceTimeout{50};
    // Esc alone while commands are read: time enough to press a letter after it.
    static constexpr std::chrono::milliseconds kAltEscapeTimeout{500};

    // Keys already decoded take the meaning of the new reading as they are taken.
    void setReading(KeyReading reading) { reading_ = reading; }
    // Bytes from 0x80 on as single characters of a non-UTF-8 character set,
    // by their Unicode code points (0 for a byte that is no character); by
    // default the input is UTF-8.
    void setSingleByteCharacters(const std::array<char32_t, 128>& upperHalf) {
        singleByte_ = upperHalf;
    }

    // Takes bytes that arrived at `now`; a pending sequence that timed out
    // before them is ended first.
    void feed(std::string_view bytes, TimePoint now);
    // Ends a pending sequence that has timed out by `now`: a lone Esc becomes
    // the Esc key, Esc O becomes Alt-O, anything else unfinished is dropped.
    void expire(TimePoint now);
    // When the pending sequence times out, if one is pending.
    std::optional<TimePoint> deadline() const;

    bool hasKey() const;
    std::optional<Key> next();

private:
    enum class State { Ground, Escape, Csi, LinuxFunction, Ss3, Utf8 };

    // A key as typed, and the Alt key the same bytes are when commands are
    // read; either may be none (Key{}).
    struct Decoded {
        Key typed;
        Key alt;
    };

    std::optional<Key> meaning(const Decoded& decoded) const;
    void take(unsigned char byte, bool late);
    void takeGround(unsigned char byte);
    void takeEscape(unsigned char byte, bool late);
    void takeSequence(unsigned char byte);
    void takeUtf8(unsigned char byte);
    void finishSequence(unsigned char final);
    void startUtf8(unsigned char lead);
    void reset();
    void emit(Key key) { keys_.push_back({key, Key{}}); }
    void emitEightBit(Key typed, char32_t code);
    // The character `c` typed, `code` as it came (for an 8-bit Alt): its key;
    // a letter CP437 lacks types its ASCII form ("C" for "Ć"), the same that
    // cardport writes for it.
    void emitTyped(char32_t c, char32_t code);

    KeyReading reading_ = KeyReading::Line;
    std::optional<std::array<char32_t, 128>> singleByte_;
    State state_ = State::Ground;
    std::string params_;  // parameter and intermediate bytes of a CSI or SS3 sequence
    char32_t codePoint_ = 0;
    int utf8Remaining_ = 0;
    unsigned char utf8Lead_ = 0;
    bool utf8Continued_ = false;  // a continuation byte has come after the lead
    TimePoint lastByte_{};
    std::deque<Decoded> keys_;
};

}  // namespace quendle::platform
