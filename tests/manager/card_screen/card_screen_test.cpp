// The card frame, its labels, the help panel and the card display.
#include "manager/card_screen/card_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/screen/key.h"
#include "platform/screen/text_screen.h"
#include "tests/manager/manager_harness.h"

namespace quendle::test {
namespace {

using platform::attributeOf;
using platform::Key;
namespace keys = platform::keys;

// Light green on blue. The frames use it, and so do the labels and names on the behind cards,
// while the front card has colours of its own.
constexpr std::uint8_t kFrameColour = attributeOf(10, 1);

// One expected cell, with row and column counted from 1. The character is unsigned so that
// line-drawing codes such as 0xB3 keep their positive value where plain char is signed.
struct FrameCell {
    int row;
    int column;
    unsigned char ch;
    const char* what;
};

// Card k behind the front one stands 2k rows higher and 2k columns further right. Its corners are
// at rows 14 - 2k and 24 - 2k and at columns 1 + 2k and 50 + 2k, so card 6 spans rows 2 to 12 and
// columns 13 to 62. When the layout moves, work out the table again from these sums.
TEST(CardFrame, PiecesStandWhereTheirDrawingOrderLeavesThem) {
    ManagerHarness m;
    m.writeCards("QUIL.DAT", {"ADAMS"});
    m.start();
    // Cells where two pieces meet depend on the order of drawing. At row 14, column 3 the front
    // top edge would leave 0xC4 if it were drawn last, but the junction 0xC1 must win.
    const FrameCell cells[] = {
        {24, 1, 0xC0, "front bottom-left corner"},
        {24, 2, 0xC4, "front bottom edge"},
        {24, 50, 0xD9, "front bottom-right corner over the bottom edge"},
        {14, 1, 0xDA, "front top-left corner"},
        {14, 2, 0xC4, "front top edge"},
        {14, 3, 0xC1, "junction of card 1's side over the front top edge"},
        {14, 50, 0xBF, "front top-right corner over the top edge"},
        {15, 1, 0xB3, "front left side, first row"},
        {23, 1, 0xB3, "front left side, last row"},
        {15, 50, 0xB3, "front right side"},
        {22, 50, 0xC3, "junction of card 1's bottom over the front right side"},
        {22, 51, 0xC4, "visible piece of card 1's bottom edge"},
        {22, 52, 0xD9, "card 1 bottom-right corner"},
        {13, 3, 0xB3, "visible piece of card 1's left side"},
        {12, 3, 0xDA, "card 1 top-left corner"},
        {12, 52, 0xBF, "card 1 top-right corner"},
        {13, 52, 0xB3, "card 1 right side"},
        {4, 13, 0xC1, "junction of card 6's side over card 5's top edge"},
        {12, 60, 0xC3, "junction of card 6's bottom over card 5's right side"},
        {2, 13, 0xDA, "card 6 top-left corner"},
        {2, 14, 0xC4, "card 6 top edge"},
        {2, 62, 0xBF, "card 6 top-right corner"},
        {3, 13, 0xB3, "visible piece of card 6's left side"},
        {11, 62, 0xB3, "card 6 right side"},
        {12, 61, 0xC4, "visible piece of card 6's bottom edge"},
        {12, 62, 0xD9, "card 6 bottom-right corner"},
        {14, 51, ' ', "between the front top edge and card 1's side"},
        {19, 30, ' ', "inside the front card"},
        {12, 2, ' ', "left of card 1"},
    };
    for (const auto& c : cells) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(m.cell(c.row, c.column).ch, c.ch);
        // The colour is checked for the blank cells too, so the gaps between the cards must carry
        // the frame's attribute and not just a space.
        EXPECT_EQ(m.cell(c.row, c.column).attr, kFrameColour);
    }
}

TEST(CardFrame, LabelsInTheirColours) {
    ManagerHarness m;
    m.writeCards("QUIL.DAT", {"ADAMS"});
    m.start();
    struct Label {
        int row;
        int column;
        std::string text;
        std::uint8_t attr;
    };
    // Behind labels follow the card offsets: "Name:" of card k is at row 15 - 2k, column 3 + 2k,
    // which gives 13, 5 for card 1 and 3, 15 for card 6. Checking the nearest and the furthest
    // card pins the step between them.
    const Label labels[] = {
        {15, 3, "Name:", attributeOf(11, 1)},
        {16, 3, "Address:", attributeOf(11, 1)},
        {17, 3, "City:", attributeOf(11, 1)},
        {18, 3, "State:", attributeOf(11, 1)},
        {20, 3, "Phone - Num1:", attributeOf(11, 1)},
        {21, 11, "Num2:", attributeOf(11, 1)},
        {23, 3, "Note:", attributeOf(11, 1)},
        {13, 5, "Name:", kFrameColour},
        {3, 15, "Name:", kFrameColour},
        {24, 52, "Data File: ", attributeOf(13, 1)},
    };
    for (const auto& label : labels) {
        SCOPED_TRACE(label.text);
        int length = static_cast<int>(label.text.size());
        EXPECT_EQ(m.text(label.row, label.column, length), label.text);
        // Every character's attribute is compared, so a colour that changes partway through a
        // label fails as well.
        for (int i = 0; i < length; ++i) {
            EXPECT_EQ(m.cell(label.row, label.column + i).attr, label.attr);
        }
    }
}

// One entry for each panel row, from row 3 down. Trailing spaces are part of the expected text. A
// hex escape takes in all hex digits that follow it, so a character such as A or 7 must not come
// directly after one.
const std::string kHelpTexts[] = {
    "\x19\x18 =  Down/Up ", "PgDn/Up= \x19/\x18 7", "Hm/Ed= 1st/Last", "            ",
    "Alt-        ",         "A= Add Card ",         "C= Create File",  "D= Dial Number",
    "E= Exit Shell ",       "F= Find Name",         "H= Help Toggle",  "I= Index-States",
    "L= List Files",        "M= Modify Card",       "P= Print Card ",  "Q= Print All",
    "S= Select File",       "T= A.C. Table",        "U= Utility  ",    "X= Quit     ",
};

// Hidden and shown panels hold the same characters and differ only in attribute, so one check
// serves both states. The bound 20 must stay equal to the number of entries in kHelpTexts; entry
// 19 is on row 22.
void expectHelpPanel(const ManagerHarness& m, std::uint8_t attr) {
    for (int i = 0; i < 20; ++i) {
        const std::string& text = kHelpTexts[i];
        SCOPED_TRACE(text);
        EXPECT_EQ(m.text(3 + i, 65, static_cast<int>(text.size())), text);
        for (int c = 0; c < static_cast<int>(text.size()); ++c) {
            EXPECT_EQ(m.cell(3 + i, 65 + c).attr, attr);
        }
    }
}

TEST(HelpPanel, IsShownAtStartUp) {
    ManagerHarness m;
    m.writeCards("QUIL.DAT", {"ADAMS"});
    m.start();
    EXPECT_TRUE(m.state().helpVisible);
    expectHelpPanel(m, attributeOf(11, 1));
}

// Hiding does not erase: the text stays on the screen in blue on blue. The second Alt-H goes in
// after the first run has returned, so resume carries on from the hidden state.
TEST(HelpPanel, AltHHidesItInTheBackgroundColourAndShowsItAgain) {
    ManagerHarness m;
    m.writeCards("QUIL.DAT", {"ADAMS"});
    m.press({Key::alt('H')});
    m.start();
    EXPECT_FALSE(m.state().helpVisible);
    expectHelpPanel(m, attributeOf(1, 1));

    m.press({Key::alt('H')});
    m.resume();
    EXPECT_TRUE(m.state().helpVisible);
    expectHelpPanel(m, attributeOf(11, 1));
}

// Calls toggleHelp directly on a state set by hand, with no card file and no start. Showing the
// help must clear the file list flag, so that the two are not both marked visible.
TEST(HelpPanel, ShowingItEndsTheFileListState) {
    ManagerHarness m;
    m.state().helpVisible = false;
    m.state().fileListVisible = true;
    manager::toggleHelp(m.session);
    EXPECT_TRUE(m.state().helpVisible);
    EXPECT_FALSE(m.state().fileListVisible);
}

// Builds the 35 columns from a card's name on: the name padded to 30, two blanks, then a number
// given as three characters such as " 3 ". A name longer than 30 would be cut by resize.
std::string behindLine(const std::string& name, const std::string& number) {
    std::string line = name;
    line.resize(30, ' ');
    return line + "  " + number;
}

TEST(CardDisplay, FrontCardShowsEveryFieldAndTheCardNumber) {
    ManagerHarness m;
    m.writeCards("QUIL.DAT", {"ADAMS", "BAKER"});
    m.start();
    const auto record = namedCard("ADAMS");
    // The 37 columns run from 12 to 48. The number's single digit comes after 30 + 2 + 1
    // characters, in column 45.
    EXPECT_EQ(m.text(15, 12, 37), behindLine("ADAMS", " 1 ") + "  ");
    EXPECT_EQ(m.text(16, 12, 30), record.field(cardfile::Field::Address));
    EXPECT_EQ(m.text(17, 12, 15), record.field(cardfile::Field::City));
    EXPECT_EQ(m.text(18, 12, 8), record.field(cardfile::Field::State));
    EXPECT_EQ(m.text(20, 18, 14), record.field(cardfile::Field::Phone1));
    EXPECT_EQ(m.text(21, 18, 14), record.field(cardfile::Field::Phone2));
    EXPECT_EQ(m.text(23, 9, 40), record.field(cardfile::Field::Note));
    EXPECT_EQ(m.cell(15, 12).attr, attributeOf(14, 1));
    // Column 48 is the last of the 40 note columns that start at 9, so the colour must reach the
    // end of the field.
    EXPECT_EQ(m.cell(23, 48).attr, attributeOf(14, 1));
    // BAKER is drawn on the card behind, yet the record in the state must still be the front
    // card's.
    EXPECT_EQ(m.state().record, record);
}

// The text on behind card k, from its name column on.
std::string behindCard(const ManagerHarness& m, int k) {
    // For k = 1 this reads row 13 from column 15, for k = 6 row 3 from column 25. The 35 columns
    // match the length behindLine gives for a one-digit number.
    return m.text(15 - 2 * k, 13 + 2 * k, 35);
}

TEST(CardDisplay, OneCardLeavesTheBehindCardsEmpty) {
    ManagerHarness m;
    m.writeCards("QUIL.DAT", {"ADAMS"});
    m.start();
    // A single card is not repeated behind itself, and the number's columns must be blank along
    // with the name's.
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(behindCard(m, k), std::string(35, ' ')) << k;
}

// The behind cards follow the front card in file order, wrap from the last card to card 1 and stop
// before the front card would come round again. Four cards therefore fill three places and leave
// three blank.
TEST(CardDisplay, FourCardsWithCardTwoOnShowListThreeFourAndOneBehind) {
    ManagerHarness m;
    m.writeCards("QUIL.DAT", {"ADAMS", "BAKER", "CLARK", "DAVIS"});
    m.press({platform::keys::kDown});
    m.start();
    EXPECT_EQ(behindCard(m, 1), behindLine("CLARK", " 3 "));
    EXPECT_EQ(behindCard(m, 2), behindLine("DAVIS", " 4 "));
    EXPECT_EQ(behindCard(m, 3), behindLine("ADAMS", " 1 "));
    for (int k = 4; k <= 6; ++k) EXPECT_EQ(behindCard(m, k), std::string(35, ' ')) << k;
    // This is the first character of a name on a behind card, which has the frame's colour and not
    // the yellow of the front card's fields.
    EXPECT_EQ(m.cell(13, 15).attr, kFrameColour);
    // The buffer holds the card on show again.
    EXPECT_EQ(m.state().record, namedCard("BAKER"));
    EXPECT_EQ(m.state().currentCard, 2);
}

TEST(CardDisplay, EightOrMoreCardsFillAllSixBehindCardsWrappingToCardOne) {
    for (std::size_t count : {8u, 12u}) {
        SCOPED_TRACE(count);
        ManagerHarness m;
        auto names = numberedNames(count);
        m.writeCards("QUIL.DAT", names);
        // End brings the last card to the front, so the next six are cards 1 to 6 whatever the
        // count, and names[k - 1] belongs on behind card k.
        m.press({keys::kEnd});
        m.start();
        for (int k = 1; k <= 6; ++k) {
            EXPECT_EQ(behindCard(m, k), behindLine(names[k - 1], " " + std::to_string(k) + " "));
        }
        EXPECT_EQ(m.state().currentCard, static_cast<std::int64_t>(count));
    }
}

}  // namespace
}  // namespace quendle::test
