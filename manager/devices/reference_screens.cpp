/*
 * Fills a screen page from a fixed table while the card screen stays on view, switches to it, and
 * goes back after a key. setPages() takes the page written to first and the page on view second,
 * so the tables are drawn and cleared out of sight. Both commands end in closeOnAnyKey(), which
 * leaves the page cleared for the next showing. The row colours of the state index live in the
 * session and are not reset when its page closes.
 */
#include "manager/devices/reference_screens.h"

#include <array>
#include <optional>
#include <string_view>

#include "manager/card_screen/card_screen.h"
#include "manager/devices/reference_tables.h"
#include "manager/session/print_at.h"
#include "platform/screen/palette.h"

namespace quendle::manager {

namespace {

struct StateIndexColumn {
    int nameColumn;
    int abbreviationColumn;
    std::optional<int> firstRowColor;  // none: the row colour as kept
};

constexpr std::array<StateIndexColumn, kStateIndexColumns> kStateIndexLayout{{
    {1, 23, std::nullopt},
    {29, 49, palette::kLightGreen},
    {55, 75, palette::kLightBlue},
}};

// Any colour but light blue turns into light blue, so whatever colour was kept, the rows alternate
// between these two from the second one on.
int otherRowColor(int rowColor) {
    return rowColor == palette::kLightBlue ? palette::kLightGreen : palette::kLightBlue;
}

// The table is read straight through, one screen column after the other, so kStateIndex needs at
// least kStateIndexColumns times kStateIndexRows entries in that order. rowColor refers to the
// session's own value, so the colours reached after the last row are left there.
void writeStateIndex(platform::TextScreen& screen, RowColor& rowColor) {
    auto entry = kStateIndex.begin();
    for (const auto& column : kStateIndexLayout) {
        if (column.firstRowColor) rowColor = {*column.firstRowColor, *column.firstRowColor};
        for (int row = 1; row <= kStateIndexRows; ++row, ++entry) {
            screen.setColor(rowColor.name, palette::kBlack);
            printAt(screen, row, column.nameColumn, entry->name);
            screen.setColor(rowColor.abbreviation, palette::kBlack);
            printAt(screen, row, column.abbreviationColumn, entry->abbreviation);
            rowColor = {otherRowColor(rowColor.name), otherRowColor(rowColor.abbreviation)};
        }
    }
}

// One item of every area-code entry, group by group; group g puts it at
// column 16 g - `columnBack`. Empty items write nothing.
void writeAreaCodeItems(platform::TextScreen& screen, std::string_view AreaCodeEntry::*item,
                        int columnBack) {
    for (std::size_t i = 0; i < kAreaCodes.size(); ++i) {
        std::string_view text = kAreaCodes[i].*item;
        if (text.empty()) continue;
        // The entry with index kAreaCodeRows, counted from 0, is the first of group 2 and goes to
        // row 1.
        int group = static_cast<int>(i) / kAreaCodeRows + 1;
        int row = static_cast<int>(i) % kAreaCodeRows + 1;
        printAt(screen, row, 16 * group - columnBack, text);
    }
}

// Waits for the key that closes the page, which is used up; the page is then
// cleared in the colours in effect, behind the card screen put on view again.
void closeOnAnyKey(Session& session, int page) {
    session.keyboard.wait();
    auto& screen = session.screen;
    screen.setPages(page, kCardPage);
    screen.clear();
    screen.setPages(kCardPage, kCardPage);
}

}  // namespace

Flow showStateIndex(Session& session) {
    auto& screen = session.screen;
    screen.setPages(kStateIndexPage, kCardPage);
    writeStateIndex(screen, session.state.rowColor);
    screen.setPages(kStateIndexPage, kStateIndexPage);
    // These colours are still in effect when closeOnAnyKey() clears the page.
    screen.setColor(palette::kLightCyan, palette::kBlue);
    printAt(screen, 24, 34, " PRESS ANY KEY ");
    closeOnAnyKey(session, kStateIndexPage);
    return Flow::Resume;
}

Flow showAreaCodeTable(Session& session) {
    auto& screen = session.screen;
    screen.setPages(kAreaCodePage, kCardPage);
    screen.setColor(palette::kLightBlue, palette::kBlack);
    // One pass per item lets a single colour serve the whole pass. Group 1 gets its state in
    // column 16 - 15 = 1, its city in 4 and its area code in 11; group 2 has them 16 columns
    // further right.
    writeAreaCodeItems(screen, &AreaCodeEntry::state, 15);
    screen.setColor(palette::kGreen, palette::kBlack);
    writeAreaCodeItems(screen, &AreaCodeEntry::city, 12);
    screen.setColor(palette::kLightBlue, palette::kBlack);
    writeAreaCodeItems(screen, &AreaCodeEntry::areaCode, 5);
    printAt(screen, 25, 24, "INFORMATION: 1-(A.C.)-555-1212");
    screen.setPages(kAreaCodePage, kAreaCodePage);
    closeOnAnyKey(session, kAreaCodePage);
    return Flow::Resume;
}

}  // namespace quendle::manager
