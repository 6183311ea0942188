// The sixteen colours of the PC text palette, by their numbers, and where
// each stands in a terminal's (ANSI and curses) colour order.
#pragma once

#include <array>

namespace quendle::palette {

inline constexpr int kBlack = 0;
inline constexpr int kBlue = 1;
inline constexpr int kGreen = 2;
inline constexpr int kCyan = 3;
inline constexpr int kRed = 4;
inline constexpr int kMagenta = 5;
inline constexpr int kBrown = 6;
inline constexpr int kLightGrey = 7;
inline constexpr int kDarkGrey = 8;
inline constexpr int kLightBlue = 9;
inline constexpr int kLightGreen = 10;
inline constexpr int kLightCyan = 11;
inline constexpr int kLightRed = 12;
inline constexpr int kLightMagenta = 13;
inline constexpr int kYellow = 14;
inline constexpr int kWhite = 15;

// The terminal colour (0-7) of PC colour `pc`'s hue: the PC counts blue as 1,
// a terminal counts red as 1. Bit 3 of `pc` (bright) is left to the caller.
constexpr int terminalHue(int pc) {
    constexpr std::array<int, 8> kOrder{0, 4, 2, 6, 1, 5, 3, 7};
    return kOrder[static_cast<std::size_t>(pc & 7)];
}

}  // namespace quendle::palette
