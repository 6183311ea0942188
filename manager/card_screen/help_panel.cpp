/*
 * Shows or hides the key list at the right of the card screen. Both directions print the same
 * texts in the same cells; helpVisible decides the colour and is flipped on each call.
 */
#include <array>
#include <string_view>

#include "manager/card_screen/card_screen.h"
#include "manager/session/print_at.h"
#include "platform/screen/palette.h"

namespace quendle::manager {

namespace {

// With the 20 texts below, one per row, the panel's place is fixed by this row and the column.
constexpr int kFirstRow = 3;
constexpr int kColumn = 65;

// Rows 3 to 22; characters 25 and 24 are the down and up arrows.
constexpr std::array<std::string_view, 20> kHelpTexts{
    "\x19\x18 =  Down/Up ", "PgDn/Up= \x19/\x18 7", "Hm/Ed= 1st/Last", "            ",
    "Alt-        ",         "A= Add Card ",         "C= Create File",  "D= Dial Number",
    "E= Exit Shell ",       "F= Find Name",         "H= Help Toggle",  "I= Index-States",
    "L= List Files",        "M= Modify Card",       "P= Print Card ",  "Q= Print All",
    "S= Select File",       "T= A.C. Table",        "U= Utility  ",    "X= Quit     ",
};

}  // namespace

void toggleHelp(Session& session) {
    auto& state = session.state;
    if (state.helpVisible) {
        state.helpVisible = false;
        // Hidden by the same texts in the background colour.
        session.screen.setColor(palette::kBlue, palette::kBlue);
    } else {
        state.helpVisible = true;
        // Cleared only when the panel is shown; hiding it leaves the file list's flag as it is.
        state.fileListVisible = false;
        session.screen.setColor(palette::kLightCyan, palette::kBlue);
    }
    // Runs for hiding too, and must print every text again in full, or letters would stay visible.
    for (std::size_t i = 0; i < kHelpTexts.size(); ++i) {
        printAt(session.screen, kFirstRow + static_cast<int>(i), kColumn, kHelpTexts[i]);
    }
}

}  // namespace quendle::manager
