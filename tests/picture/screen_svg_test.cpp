#include "picture/screen_svg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quendle::picture {
namespace {

using platform::attributeOf;
using platform::Cell;

// A blank blue page with `text` written at row 3, column 5 in `attr`.
std::string pictureOf(const std::string& text, std::uint8_t attr) {
    platform::TextScreen screen;
    screen.setPages(2, 2);
    screen.setColor(10, 1);
    screen.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        screen.poke(2, 3, 5 + static_cast<int>(i), Cell{static_cast<std::uint8_t>(text[i]), attr});
    }
    return pageToSvg(screen, 2);
}

TEST(ScreenSvg, DrawsCellsInThePcsColoursAndCharacters) {
    struct Case {
        std::string text;
        std::uint8_t attr;
        std::vector<std::string> shown;
        std::string absent;
    };
    const std::uint8_t yellowOnBlue = attributeOf(14, 1);
    for (const Case& c : std::vector<Case>{
             // Position from row and column, 9 x 16 cells; one run per colour.
             {"ADAMS",
              yellowOnBlue,
              {"x=\"36\" y=\"44\" textLength=\"45\"", "fill=\"#ffff55\">ADAMS</text>"},
              ""},
             // The PC's bytes as their own characters; markup escaped.
             {"M\x9A"
              "LLER \xC4\xB3",
              yellowOnBlue,
              {">MÜLLER ─│</text>"},
              ""},
             {"<A&B>", yellowOnBlue, {">&lt;A&amp;B&gt;</text>"}, "<A&B>"},
             // Blue on blue shows nothing, as hidden texts on the PC.
             {"HIDDEN", attributeOf(1, 1), {}, "HIDDEN"},
             // Another background: a rectangle under the run.
             {"ROW",
              attributeOf(9, 7),
              {"<rect x=\"36\" y=\"32\" width=\"27\" height=\"16\" fill=\"#aaaaaa\"/>",
               "fill=\"#5555ff\">ROW</text>"},
              ""},
         }) {
        SCOPED_TRACE(c.text);
        std::string svg = pictureOf(c.text, c.attr);
        EXPECT_NE(svg.find("<rect width=\"100%\" height=\"100%\" fill=\"#0000aa\"/>"),
                  std::string::npos);
        for (const std::string& part : c.shown) EXPECT_NE(svg.find(part), std::string::npos) << svg;
        if (!c.absent.empty()) {
            EXPECT_EQ(svg.find(c.absent), std::string::npos) << svg;
        }
    }
}

TEST(ScreenSvg, ARunKeepsItsInnerBlanksAndEndsAtAColourChange) {
    platform::TextScreen screen;
    screen.poke(0, 1, 1, Cell{'A', attributeOf(14, 1)});
    screen.poke(0, 1, 3, Cell{'B', attributeOf(14, 1)});
    screen.poke(0, 1, 4, Cell{'C', attributeOf(11, 1)});
    std::string svg = pageToSvg(screen, 0);
    EXPECT_NE(svg.find("textLength=\"27\" lengthAdjust=\"spacingAndGlyphs\" fill=\"#ffff55\">A B<"),
              std::string::npos)
        << svg;
    EXPECT_NE(svg.find("x=\"27\" y=\"12\" textLength=\"9\""), std::string::npos) << svg;
}

}  // namespace
}  // namespace quendle::picture
