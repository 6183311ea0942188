#include "platform/screen/line_drawing.h"

#include <algorithm>
#include <array>

namespace quendle::platform {

namespace {

// A line-drawing character and the CP437 glyphs it stands for: the single
// line, the double, and the two mixed ones where a shape has them.
struct Drawing {
    char vt100;
    std::array<std::uint8_t, 4> cp437;
};

constexpr std::array kDrawings{
    Drawing{'q', {196, 205}},            // horizontal line
    Drawing{'x', {179, 186}},            // vertical line
    Drawing{'l', {218, 201, 213, 214}},  // upper left corner
    Drawing{'k', {191, 187, 184, 183}},  // upper right corner
    Drawing{'m', {192, 200, 212, 211}},  // lower left corner
    Drawing{'j', {217, 188, 190, 189}},  // lower right corner
    Drawing{'t', {195, 204, 198, 199}},  // tee pointing right
    Drawing{'u', {180, 185, 181, 182}},  // tee pointing left
    Drawing{'w', {194, 203, 209, 210}},  // tee pointing down
    Drawing{'v', {193, 202, 207, 208}},  // tee pointing up
    Drawing{'n', {197, 206, 216, 215}},  // crossing
    Drawing{'h', {176}},                 // light shade
    Drawing{'a', {177, 178}},            // medium and dark shade
    Drawing{'0', {219}},                 // block
    Drawing{'-', {24}},                  // arrows up, down, right, left
    Drawing{'.', {25}},
    Drawing{'+', {26}},
    Drawing{',', {27}},
    Drawing{'`', {4}},         // diamond
    Drawing{'f', {248}},       // degree
    Drawing{'g', {241}},       // plus or minus
    Drawing{'~', {249, 250}},  // bullet
    Drawing{'y', {243}},       // less or equal
    Drawing{'z', {242}},       // greater or equal
    Drawing{'{', {227}},       // pi
    Drawing{'}', {156}},       // pound sign
};

}  // namespace

char vt100LineDrawing(std::uint8_t cp437) {
    // 0 pads the lists and is no glyph with a drawing (it shows blank).
    if (cp437 == 0) return 0;
    for (const auto& drawing : kDrawings) {
        if (std::ranges::find(drawing.cp437, cp437) != drawing.cp437.end()) return drawing.vt100;
    }
    return 0;
}

}  // namespace quendle::platform
