/*
 * Draws the fixed parts of the card screen: the lines of the stacked cards, then the labels, then
 * the help panel by way of its toggle. Positions follow from the card index k, each card lying two
 * rows higher and two columns further right than the one before. The drawing order matters,
 * because corners and junctions replace cells that the long lines have already filled.
 */
#include <array>
#include <string>
#include <string_view>

#include "manager/card_screen/card_screen.h"
#include "manager/session/print_at.h"
#include "platform/screen/palette.h"

namespace quendle::manager {

namespace {

using platform::TextScreen;

// Line pieces of the character set.
constexpr char kHorizontal = '\xC4';
constexpr char kVertical = '\xB3';
constexpr char kTopLeft = '\xDA';
constexpr char kTopRight = '\xBF';
constexpr char kBottomLeft = '\xC0';
constexpr char kBottomRight = '\xD9';
constexpr char kUpJunction = '\xC1';     // the left side of a card meets a top edge
constexpr char kRightJunction = '\xC3';  // a bottom edge meets the right side of the card before
// An edge starts right of the left corner and runs through the right corner's cell: columns 2 to
// 50 on the front card, the last overwritten by the corner.
constexpr int kEdgeLength = 49;

void piece(TextScreen& screen, int row, int column, char ch) {
    // The view points at the parameter, which lives until printAt returns.
    printAt(screen, row, column, std::string_view(&ch, 1));
}

void horizontalLine(TextScreen& screen, int row, int column) {
    printAt(screen, row, column, std::string(kEdgeLength, kHorizontal));
}

void verticalLine(TextScreen& screen, int column, int firstRow, int lastRow) {
    for (int row = firstRow; row <= lastRow; ++row) piece(screen, row, column, kVertical);
}

// Front card 0 and behind cards 1 to 6, later pieces drawn over earlier ones.
void drawFrameLines(TextScreen& screen) {
    horizontalLine(screen, 24, 2);
    // Top edges: card 0 on row 14 from column 2, card 6 on row 2 from column 14.
    for (int k = 0; k <= kBehindCards; ++k) horizontalLine(screen, 14 - 2 * k, 2 + 2 * k);
    // Row 16 - 2k is the top edge of card k - 1, where the left side of card k ends: for k = 1,
    // row 14, column 3.
    for (int k = 1; k <= kBehindCards; ++k) piece(screen, 16 - 2 * k, 1 + 2 * k, kUpJunction);
    verticalLine(screen, 1, 15, 23);
    // Right sides keep their full height, since each stands clear of the card before: for k = 1,
    // column 52, rows 13 to 21.
    for (int k = 0; k <= kBehindCards; ++k)
        verticalLine(screen, 50 + 2 * k, 15 - 2 * k, 23 - 2 * k);
    piece(screen, 24, 1, kBottomLeft);
    for (int k = 0; k <= kBehindCards; ++k) piece(screen, 14 - 2 * k, 50 + 2 * k, kTopRight);
    for (int k = 0; k <= kBehindCards; ++k) piece(screen, 14 - 2 * k, 1 + 2 * k, kTopLeft);
    // Only one row of a behind card's left side shows, between its own top edge and that of the
    // card before.
    for (int k = 1; k <= kBehindCards; ++k) piece(screen, 15 - 2 * k, 1 + 2 * k, kVertical);
    // Three cells are all that shows of a behind card's bottom edge: junction, line and corner,
    // for k = 1 columns 50, 51 and 52 of row 22.
    for (int k = 1; k <= kBehindCards; ++k) piece(screen, 24 - 2 * k, 49 + 2 * k, kHorizontal);
    for (int k = 0; k <= kBehindCards; ++k) piece(screen, 24 - 2 * k, 50 + 2 * k, kBottomRight);
    // Column 48 + 2k is the right side of card k - 1, so this has to follow the vertical lines it
    // replaces.
    for (int k = 1; k <= kBehindCards; ++k) piece(screen, 24 - 2 * k, 48 + 2 * k, kRightJunction);
}

struct Label {
    std::string_view text;
    int row;
    int column;
};

// "Num2:" starts at column 11 so that its colon stands under that of "Phone - Num1:", in column
// 15.
constexpr std::array<Label, 7> kFrontLabels{{
    {"Name:", 15, 3},
    {"Address:", 16, 3},
    {"City:", 17, 3},
    {"State:", 18, 3},
    {"Phone - Num1:", 20, 3},
    {"Num2:", 21, 11},
    {"Note:", 23, 3},
}};

void drawLabels(TextScreen& screen) {
    screen.setColor(palette::kLightCyan, palette::kBlue);
    for (const auto& label : kFrontLabels) printAt(screen, label.row, label.column, label.text);
    screen.setColor(palette::kLightGreen, palette::kBlue);
    for (int k = 1; k <= kBehindCards; ++k) printAt(screen, 15 - 2 * k, 3 + 2 * k, "Name:");
    screen.setColor(palette::kLightMagenta, palette::kBlue);
    printAt(screen, 24, 52, "Data File: ");
}

}  // namespace

void drawCardFrame(Session& session) {
    session.screen.setColor(palette::kLightGreen, palette::kBlue);
    drawFrameLines(session.screen);
    drawLabels(session.screen);
    // Flips the panel rather than drawing it as it was, so the outcome depends on helpVisible on
    // entry.
    toggleHelp(session);
}

}  // namespace quendle::manager
