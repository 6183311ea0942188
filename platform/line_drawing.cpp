/*
 * Translates a code page 437 character into the letter that draws its nearest shape in the VT100
 * special graphics set, searching a constant table from the top and giving 0 for a character
 * without an entry.
 */
#include "platform/line_drawing.h"

#include <array>

namespace quendle::platform {

namespace {

struct Drawing {
    std::uint8_t cp437;
    char vt100;
};

// Several codes share a letter because the VT100 set has single lines only: 196 and 205 both give
// 'q', so the table cannot be read backwards.
constexpr std::array kDrawings{
    // Lines: single, double.
    Drawing{196, 'q'}, Drawing{205, 'q'}, Drawing{179, 'x'}, Drawing{186, 'x'},
    // Corners: single, double, and the two mixed ones.
    Drawing{218, 'l'}, Drawing{201, 'l'}, Drawing{213, 'l'}, Drawing{214, 'l'},
    Drawing{191, 'k'}, Drawing{187, 'k'}, Drawing{184, 'k'}, Drawing{183, 'k'},
    Drawing{192, 'm'}, Drawing{200, 'm'}, Drawing{212, 'm'}, Drawing{211, 'm'},
    Drawing{217, 'j'}, Drawing{188, 'j'}, Drawing{190, 'j'}, Drawing{189, 'j'},
    // Tees and crossings likewise.
    Drawing{195, 't'}, Drawing{204, 't'}, Drawing{198, 't'}, Drawing{199, 't'},
    Drawing{180, 'u'}, Drawing{185, 'u'}, Drawing{181, 'u'}, Drawing{182, 'u'},
    Drawing{194, 'w'}, Drawing{203, 'w'}, Drawing{209, 'w'}, Drawing{210, 'w'},
    Drawing{193, 'v'}, Drawing{202, 'v'}, Drawing{207, 'v'}, Drawing{208, 'v'},
    Drawing{197, 'n'}, Drawing{206, 'n'}, Drawing{216, 'n'}, Drawing{215, 'n'},
    // Shades, the block, arrows and signs.
    Drawing{176, 'h'}, Drawing{177, 'a'}, Drawing{178, 'a'}, Drawing{219, '0'},
    Drawing{24, '-'}, Drawing{25, '.'}, Drawing{26, '+'}, Drawing{27, ','},
    Drawing{4, '`'}, Drawing{248, 'f'}, Drawing{241, 'g'}, Drawing{249, '~'},
    Drawing{250, '~'}, Drawing{243, 'y'}, Drawing{242, 'z'}, Drawing{227, '{'},
    Drawing{156, '}'},
};

}  // namespace

// No entry holds 0, so 0 can only mean "not found"; the block, 219, gives the digit '0', which is
// 48.
char vt100LineDrawing(std::uint8_t cp437) {
    for (const auto& drawing : kDrawings) {
        if (drawing.cp437 == cp437) return drawing.vt100;
    }
    return 0;
}

}  // namespace quendle::platform
