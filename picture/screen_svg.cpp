/*
 * Turns one page of text cells into an SVG string. pageToSvg finds the commonest background and
 * paints it over the whole picture, then adds rectangles for runs of other backgrounds and text
 * elements for runs of one foreground. SVG paints in document order, so the text has to be
 * appended last. Rows and columns count from 1, while pixel positions count from 0.
 */
#include "picture/screen_svg.h"

#include <array>
#include <cstdint>
#include <map>

#include "platform/screen/cp437.h"

namespace quendle::picture {

namespace {

using platform::Cell;
using platform::kColumns;
using platform::kRows;

constexpr int kCellWidth = 9;
constexpr int kCellHeight = 16;
constexpr int kBaseline = 12;

// The colour adapter's sixteen colours, in the PC's order.
constexpr std::array<const char*, 16> kPalette{
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

int foregroundOf(Cell cell) {
    return cell.attr & 15;
}
// The top bit is blinking on the PC, not a colour.
int backgroundOf(Cell cell) {
    // Attribute 0x9E gives background 1 and foreground 14: the 8 in the high digit is masked off.
    return (cell.attr >> 4) & 7;
}

bool showsNothing(Cell cell) {
    return cell.ch == ' ' || cell.ch == 0 || cell.ch == 255 ||
           foregroundOf(cell) == backgroundOf(cell);
}

// Escapes the characters that would be read as markup in element text; quotes can stay, since
// glyphs never go into an attribute.
void appendGlyph(std::string& out, std::uint8_t byte) {
    switch (char32_t c = platform::cp437ToUnicode(byte)) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            platform::appendUtf8(out, c);
    }
}

std::string number(int n) {
    return std::to_string(n);
}

// The background most cells have, drawn once under the whole picture.
int commonBackground(const platform::TextScreen& screen, int page) {
    std::map<int, int> counts;
    for (int row = 1; row <= kRows; ++row) {
        for (int column = 1; column <= kColumns; ++column) {
            ++counts[backgroundOf(screen.cell(page, row, column))];
        }
    }
    // Colours come in ascending order and only a larger count wins, so a tie goes to the lower
    // number. If no cell has background 0, counts[best] adds it with a count of 0, which a map
    // allows during iteration, and the first real colour beats it.
    int best = 0;
    for (auto [colour, count] : counts) {
        if (count > counts[best]) best = colour;
    }
    return best;
}

// Runs of other backgrounds, one rectangle each.
void drawBackgrounds(std::string& svg, const platform::TextScreen& screen, int page, int common) {
    for (int row = 1; row <= kRows; ++row) {
        for (int column = 1; column <= kColumns;) {
            int colour = backgroundOf(screen.cell(page, row, column));
            // Ends one past the run: columns 5 to 7 give end 8, so x is 36 and the width 27.
            int end = column;
            while (end <= kColumns && backgroundOf(screen.cell(page, row, end)) == colour) ++end;
            if (colour != common) {
                svg += "<rect x=\"" + number((column - 1) * kCellWidth) + "\" y=\"" +
                       number((row - 1) * kCellHeight) + "\" width=\"" +
                       number((end - column) * kCellWidth) + "\" height=\"" + number(kCellHeight) +
                       "\" fill=\"" + kPalette[colour] + "\"/>\n";
            }
            column = end;
        }
    }
}

// Runs of text in one foreground colour, each stretched over its cells so
// the columns line up in any monospaced font.
void drawTexts(std::string& svg, const platform::TextScreen& screen, int page) {
    for (int row = 1; row <= kRows; ++row) {
        for (int column = 1; column <= kColumns;) {
            Cell first = screen.cell(page, row, column);
            if (showsNothing(first)) {
                ++column;
                continue;
            }
            int colour = foregroundOf(first);
            int end = column;
            int last = column;  // past the last cell that shows something
            std::string glyphs;
            for (; end <= kColumns; ++end) {
                Cell cell = screen.cell(page, row, end);
                // A blank cell does not end the run, whatever its foreground; it becomes a space
                // so that the glyphs after it keep their columns.
                if (showsNothing(cell)) {
                    glyphs += ' ';
                    continue;
                }
                if (foregroundOf(cell) != colour) break;
                appendGlyph(glyphs, cell.ch);
                last = end + 1;
            }
            // Drops the blanks after the last visible glyph, so that the text covers just the
            // cells from column to last that textLength measures. Left in, they would squeeze the
            // visible glyphs together.
            glyphs.resize(glyphs.find_last_not_of(' ') + 1);
            svg += "<text x=\"" + number((column - 1) * kCellWidth) + "\" y=\"" +
                   number((row - 1) * kCellHeight + kBaseline) + "\" textLength=\"" +
                   number((last - column) * kCellWidth) +
                   "\" lengthAdjust=\"spacingAndGlyphs\" fill=\"" + kPalette[colour] + "\">" +
                   glyphs + "</text>\n";
            // Cells from last to end are blank and are skipped on the next rounds. With glyphs in
            // columns 3 and 4 and another colour at 7, last is 5 and end is 7. The first cell
            // shows something, so last is beyond column and the loop moves on.
            column = last;
        }
    }
}

}  // namespace

std::string pageToSvg(const platform::TextScreen& screen, int page) {
    int width = kColumns * kCellWidth;
    int height = kRows * kCellHeight;
    int common = commonBackground(screen, page);
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" xml:space=\"preserve\" width=\"" +
                      number(width) + "\" height=\"" + number(height) + "\" viewBox=\"0 0 " +
                      number(width) + " " + number(height) + "\">\n";
    svg +=
        "<style>text{font-family:'DejaVu Sans Mono',Consolas,monospace;font-size:15px;"
        "white-space:pre}</style>\n";
    svg +=
        "<rect width=\"100%\" height=\"100%\" fill=\"" + std::string(kPalette[common]) + "\"/>\n";
    drawBackgrounds(svg, screen, page, common);
    drawTexts(svg, screen, page);
    return svg + "</svg>\n";
}

}  // namespace quendle::picture
