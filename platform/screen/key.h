// A key as the PC keyboard reported it: a character code 1 to 255, or code 0
// with the scan code of an extended key.
#pragma once

#include <cstdint>
#include <string>

namespace quendle::platform {

struct Key {
    std::uint8_t code = 0;
    std::uint8_t scan = 0;

    static constexpr Key character(std::uint8_t c) { return {c, 0}; }
    static constexpr Key extended(std::uint8_t scanCode) { return {0, scanCode}; }
    static constexpr Key ctrl(char letter) {
        return character(static_cast<std::uint8_t>(letter & 0x1F));
    }
    // Alt with a letter A to Z, by the letter's scan code.
    static constexpr Key alt(char letter) { return extended(altScanCode(letter)); }

    constexpr bool isExtended() const { return code == 0; }
    // An extended key reduced to its second character, the scan code.
    constexpr std::uint8_t reduced() const { return isExtended() ? scan : code; }
    // The one or two characters of the key.
    std::string text() const {
        return isExtended() ? std::string{'\0', static_cast<char>(scan)}
                            : std::string(1, static_cast<char>(code));
    }

    constexpr bool operator==(const Key&) const = default;

    static constexpr std::uint8_t altScanCode(char letter) {
        constexpr const char* rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
        constexpr std::uint8_t firstScan[] = {16, 30, 44};
        char upper = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 32) : letter;
        for (int r = 0; r < 3; ++r) {
            for (int i = 0; rows[r][i] != '\0'; ++i) {
                if (rows[r][i] == upper) return static_cast<std::uint8_t>(firstScan[r] + i);
            }
        }
        return 0;
    }
};

namespace keys {
inline constexpr Key kUp = Key::extended(72);
inline constexpr Key kDown = Key::extended(80);
inline constexpr Key kLeft = Key::extended(75);
inline constexpr Key kRight = Key::extended(77);
inline constexpr Key kPgUp = Key::extended(73);
inline constexpr Key kPgDn = Key::extended(81);
inline constexpr Key kHome = Key::extended(71);
inline constexpr Key kEnd = Key::extended(79);
inline constexpr Key kIns = Key::extended(82);
inline constexpr Key kDel = Key::extended(83);
inline constexpr Key kCtrlLeft = Key::extended(115);
inline constexpr Key kCtrlRight = Key::extended(116);
inline constexpr Key kCtrlEnd = Key::extended(117);
inline constexpr Key kEnter = Key::character(13);
inline constexpr Key kEsc = Key::character(27);
inline constexpr Key kTab = Key::character(9);
inline constexpr Key kBackspace = Key::character(8);
}  // namespace keys

}  // namespace quendle::platform
