#include "platform/terminal/key_decoder.h"

#include <charconv>

#include "platform/screen/cp437.h"
#include "platform/screen/transliteration.h"

namespace quendle::platform {

namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr std::size_t kMaxParams = 16;
constexpr int kNoModifier = 1;
constexpr int kCtrlModifier = 5;
// The bits of a modifier parameter less one.
constexpr int kShiftBit = 1;
constexpr int kAltBit = 2;
constexpr int kCtrlBit = 4;
constexpr int kLockBits = 64 | 128;  // Caps and Num Lock, reported by some terminals
// xterm's modifyOtherKeys sends CSI 27 ; modifier ; code ~.
constexpr int kModifiedCharacter = 27;
constexpr Key kNone{};

// PC keys beyond the named ones: the function keys and Shift-Tab have no
// character of their own, but they are keys ("press any key" ends on them).
constexpr Key kShiftTab = Key::extended(15);
constexpr Key kCtrlHome = Key::extended(119);
constexpr Key kCtrlPgUp = Key::extended(132);
constexpr Key kCtrlPgDn = Key::extended(118);
constexpr Key functionKey(int n) {
    return Key::extended(static_cast<std::uint8_t>(n <= 10 ? 58 + n : 122 + n));
}

// The keys of CSI and SS3 sequences by final byte and number, with their Ctrl
// forms where the PC had a code for them.
struct NamedKey {
    char final;
    int number;
    Key plain;
    Key ctrl;
};

constexpr NamedKey kNamedKeys[] = {
    {'A', 1, keys::kUp, kNone},
    {'B', 1, keys::kDown, kNone},
    {'C', 1, keys::kRight, keys::kCtrlRight},
    {'D', 1, keys::kLeft, keys::kCtrlLeft},
    {'H', 1, keys::kHome, kCtrlHome},
    {'F', 1, keys::kEnd, keys::kCtrlEnd},
    {'P', 1, functionKey(1), kNone},
    {'Q', 1, functionKey(2), kNone},
    {'R', 1, functionKey(3), kNone},
    {'S', 1, functionKey(4), kNone},
    {'Z', 1, kShiftTab, kNone},
    {'~', 1, keys::kHome, kCtrlHome},
    {'~', 2, keys::kIns, kNone},
    {'~', 3, keys::kDel, kNone},
    {'~', 4, keys::kEnd, keys::kCtrlEnd},
    {'~', 5, keys::kPgUp, kCtrlPgUp},
    {'~', 6, keys::kPgDn, kCtrlPgDn},
    {'~', 7, keys::kHome, kCtrlHome},
    {'~', 8, keys::kEnd, keys::kCtrlEnd},
    {'~', 11, functionKey(1), kNone},
    {'~', 12, functionKey(2), kNone},
    {'~', 13, functionKey(3), kNone},
    {'~', 14, functionKey(4), kNone},
    {'~', 15, functionKey(5), kNone},
    {'~', 17, functionKey(6), kNone},
    {'~', 18, functionKey(7), kNone},
    {'~', 19, functionKey(8), kNone},
    {'~', 20, functionKey(9), kNone},
    {'~', 21, functionKey(10), kNone},
    {'~', 23, functionKey(11), kNone},
    {'~', 24, functionKey(12), kNone},
};

// Up to three numbers separated by ';', each defaulting to 1; none for anything else.
struct Numbers {
    int values[3] = {1, 1, 1};
    int count = 0;
};

std::optional<Numbers> parseNumbers(std::string_view params) {
    Numbers numbers;
    while (true) {
        auto end = params.find(';');
        std::string_view item = params.substr(0, end);
        if (numbers.count == 3) return std::nullopt;
        if (!item.empty()) {
            int& value = numbers.values[numbers.count];
            auto [ptr, ec] = std::from_chars(item.data(), item.data() + item.size(), value);
            if (ec != std::errc{} || ptr != item.data() + item.size()) return std::nullopt;
        }
        ++numbers.count;
        if (end == std::string_view::npos) break;
        params.remove_prefix(end + 1);
    }
    return numbers;
}

std::optional<Key> namedKey(char final, int number, int modifier) {
    for (const auto& named : kNamedKeys) {
        if (named.final != final || named.number != number) continue;
        if (modifier == kNoModifier) return named.plain;
        if (modifier == kCtrlModifier && named.ctrl != kNone) return named.ctrl;
        return std::nullopt;
    }
    return std::nullopt;
}

bool isLetter(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The key of a character typed on its own: the control characters as the PC
// keys they are, and beyond ASCII the CP437 byte of the same glyph (only the
// upper half: the PC's glyphs for control codes must not type control keys).
std::optional<Key> typedKey(char32_t c) {
    if (c == '\r' || c == '\n') return keys::kEnter;
    if (c == 127 || c == '\b') return keys::kBackspace;
    // Code 0 would read as an extended key; Ctrl-@ has no PC character.
    if (c >= 1 && c < 0x80) return Key::character(static_cast<std::uint8_t>(c));
    auto cp437 = unicodeToCp437(c);
    if (cp437 && *cp437 >= 0x80) return Key::character(*cp437);
    return std::nullopt;
}

// A character sent as its code with a modifier, as terminals do where Alt or
// Ctrl cannot be told apart otherwise (modifyOtherKeys, the CSI-u protocol):
// Alt with a letter is the Alt key, Ctrl with a letter its control code, and
// a character alone or with Shift is the character.
std::optional<Key> modifiedCharacter(int code, int modifier) {
    if (code < 0 || modifier < 1) return std::nullopt;
    auto c = static_cast<char32_t>(code);
    int bits = (modifier - 1) & ~kLockBits & ~kShiftBit;
    if (bits == kAltBit) {
        if (isLetter(c)) return Key::alt(static_cast<char>(c));
        return std::nullopt;
    }
    if (bits == kCtrlBit) {
        if (c >= 0x40 && c < 0x7F && (c & 0x1F) != 0)
            return Key::character(static_cast<std::uint8_t>(c & 0x1F));
        return std::nullopt;
    }
    if (bits == 0) return typedKey(c);
    return std::nullopt;
}

// The Alt letter a character or byte of 0xE1 to 0xFA stands for when it came
// from Alt with the eighth bit set, or one of 0xC1 to 0xDA from Alt with Shift
// or Caps Lock; none for anything else.
Key eightBitAlt(char32_t code) {
    bool lower = code >= 0xE1 && code <= 0xFA;
    bool upper = code >= 0xC1 && code <= 0xDA;
    if (!lower && !upper) return kNone;
    return Key::alt(static_cast<char>(code - 0x80));
}

// The character code of CSI code ; modifier u or CSI 27 ; modifier ; code ~.
std::optional<int> sentCharacter(char final, const Numbers& numbers) {
    if (final == 'u' && numbers.count <= 2) return numbers.values[0];
    if (final == '~' && numbers.count == 3 && numbers.values[0] == kModifiedCharacter) {
        return numbers.values[2];
    }
    return std::nullopt;
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, TimePoint now) {
    expire(now);
    for (char c : bytes) {
        // Only a letter may follow an Esc this late: it was typed, not sent.
        bool late = now - lastByte_ >= kSequenceTimeout;
        lastByte_ = now;
        take(static_cast<unsigned char>(c), late);
    }
}

std::optional<KeyDecoder::TimePoint> KeyDecoder::deadline() const {
    if (state_ == State::Ground) return std::nullopt;
    bool altWait = state_ == State::Escape && reading_ == KeyReading::Commands;
    return lastByte_ + (altWait ? kAltEscapeTimeout : kSequenceTimeout);
}

void KeyDecoder::expire(TimePoint now) {
    auto due = deadline();
    if (!due || now < *due) return;
    if (state_ == State::Escape) emit(keys::kEsc);
    if (state_ == State::Ss3 && params_.empty()) emit(Key::alt('O'));
    if (state_ == State::Utf8 && !utf8Continued_) emitEightBit(kNone, utf8Lead_);
    reset();
}

std::optional<Key> KeyDecoder::meaning(const Decoded& decoded) const {
    Key key =
        reading_ == KeyReading::Commands && decoded.alt != kNone ? decoded.alt : decoded.typed;
    if (key == kNone) return std::nullopt;
    return key;
}

bool KeyDecoder::hasKey() const {
    for (const auto& decoded : keys_) {
        if (meaning(decoded)) return true;
    }
    return false;
}

std::optional<Key> KeyDecoder::next() {
    while (!keys_.empty()) {
        Decoded decoded = keys_.front();
        keys_.pop_front();
        if (auto key = meaning(decoded)) return key;
    }
    return std::nullopt;
}

void KeyDecoder::emitEightBit(Key typed, char32_t code) {
    Key alt = eightBitAlt(code);
    if (typed != kNone || alt != kNone) keys_.push_back({typed, alt});
}

void KeyDecoder::emitTyped(char32_t c, char32_t code) {
    if (auto key = typedKey(c)) {
        emitEightBit(*key, code);
        return;
    }
    const std::string_view form = asciiFormOf(c);
    if (form.empty()) {
        emitEightBit(kNone, code);
        return;
    }
    // The first letter stands where the character stood, Alt meaning and all.
    emitEightBit(Key::character(static_cast<std::uint8_t>(form.front())), code);
    for (char ascii : form.substr(1)) emit(Key::character(static_cast<std::uint8_t>(ascii)));
}

void KeyDecoder::reset() {
    state_ = State::Ground;
    params_.clear();
}

void KeyDecoder::take(unsigned char byte, bool late) {
    switch (state_) {
        case State::Ground:
            takeGround(byte);
            break;
        case State::Escape:
            takeEscape(byte, late);
            break;
        case State::Csi:
        case State::Ss3:
        case State::LinuxFunction:
            takeSequence(byte);
            break;
        case State::Utf8:
            takeUtf8(byte);
            break;
    }
}

void KeyDecoder::takeGround(unsigned char byte) {
    if (byte == kEsc) {
        state_ = State::Escape;
    } else if (byte >= 0x80 && singleByte_) {
        char32_t c = (*singleByte_)[byte - 0x80];
        if (c != 0)
            emitTyped(c, byte);
        else
            emitEightBit(kNone, byte);
    } else if (byte >= 0x80) {
        startUtf8(byte);
    } else if (auto key = typedKey(byte)) {
        emit(*key);
    }
}

void KeyDecoder::takeEscape(unsigned char byte, bool late) {
    if (byte == '[' && !late) {
        state_ = State::Csi;
    } else if (byte == 'O' && !late) {
        state_ = State::Ss3;
    } else if (isLetter(byte)) {
        emit(Key::alt(static_cast<char>(byte)));
        reset();
    } else {
        // Esc followed by anything else is Esc, then that key.
        emit(keys::kEsc);
        reset();
        takeGround(byte);
    }
}

void KeyDecoder::takeSequence(unsigned char byte) {
    bool isFinal = byte >= 0x40 && byte <= 0x7E;
    bool isParam =
        state_ == State::Ss3 ? (byte >= 0x30 && byte <= 0x3F) : (byte >= 0x20 && byte <= 0x3F);
    if (state_ == State::LinuxFunction) {
        // The Linux console's F1 to F5 (Esc [ [ A to E).
        reset();
        if (byte >= 'A' && byte <= 'E') {
            emit(functionKey(byte - 'A' + 1));
        } else if (!isFinal) {
            takeGround(byte);
        }
    } else if (isParam) {
        // An over-long sequence keeps its place but can no longer match a key.
        if (params_.size() < kMaxParams) {
            params_ += static_cast<char>(byte);
        } else {
            params_.back() = '?';
        }
    } else if (isFinal && state_ == State::Csi && byte == '[' && params_.empty()) {
        state_ = State::LinuxFunction;
    } else if (isFinal) {
        finishSequence(byte);
    } else {
        // A control byte inside a sequence breaks it off; the byte counts on its own.
        reset();
        takeGround(byte);
    }
}

void KeyDecoder::finishSequence(unsigned char final) {
    std::optional<Numbers> numbers = parseNumbers(params_);
    std::optional<int> character;
    if (numbers && state_ == State::Csi) {
        character = sentCharacter(static_cast<char>(final), *numbers);
    }
    if (character) {
        if (auto key = modifiedCharacter(*character, numbers->values[1])) emit(*key);
    } else if (numbers && numbers->count <= 2) {
        int number = numbers->values[0];
        int modifier = numbers->values[1];
        // SS3 carries at most a modifier (Esc O 5 D), never a key number.
        if (state_ == State::Ss3 && !params_.empty()) {
            modifier = number;
            number = 1;
        }
        // rxvt marks Ctrl by the final byte: Esc O a to d for the arrows,
        // '^' in place of '~' for Home, End, PgUp and PgDn.
        if (modifier == kNoModifier && state_ == State::Ss3 && final >= 'a' && final <= 'd') {
            final = static_cast<unsigned char>(final - 'a' + 'A');
            modifier = kCtrlModifier;
        } else if (modifier == kNoModifier && state_ == State::Csi && final == '^') {
            final = '~';
            modifier = kCtrlModifier;
        }
        if (auto key = namedKey(static_cast<char>(final), number, modifier)) emit(*key);
    }
    reset();
}

void KeyDecoder::startUtf8(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) {
        utf8Remaining_ = 1;
        codePoint_ = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        utf8Remaining_ = 2;
        codePoint_ = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        utf8Remaining_ = 3;
        codePoint_ = lead & 0x07u;
    } else {
        // Not a lead byte: dropped, unless it is an 8-bit Alt letter.
        emitEightBit(kNone, lead);
        return;
    }
    utf8Lead_ = lead;
    utf8Continued_ = false;
    state_ = State::Utf8;
}

void KeyDecoder::takeUtf8(unsigned char byte) {
    if ((byte & 0xC0) != 0x80) {
        // A character cut short is dropped, and the byte starts afresh; a
        // lead byte on its own may be an 8-bit Alt letter.
        if (!utf8Continued_) emitEightBit(kNone, utf8Lead_);
        reset();
        takeGround(byte);
        return;
    }
    utf8Continued_ = true;
    codePoint_ = (codePoint_ << 6) | (byte & 0x3Fu);
    if (--utf8Remaining_ > 0) return;
    reset();
    emitTyped(codePoint_, codePoint_);
}

}  // namespace quendle::platform
