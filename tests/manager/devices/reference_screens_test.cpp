// The state index (Alt-I, page 3) and the area-code table (Alt-T, page 1):
// texts at their places in their colours, the key that closes them, and the
// card screen back afterwards.
#include "manager/devices/reference_screens.h"

#include <gtest/gtest.h>

#include <string>

#include "manager/devices/reference_tables.h"
#include "tests/manager/manager_harness.h"

namespace quendle::test {
namespace {

using manager::kAreaCodes;
using manager::kStateIndex;
using platform::attributeOf;
using platform::Key;
namespace keys = platform::keys;

constexpr int kStatePage = 3;
constexpr int kAreaPage = 1;

std::string textOn(const ManagerHarness& m, int page, int row, int column, std::string_view text) {
    return m.text(row, column, static_cast<int>(text.size()), page);
}

// Every cell of a page holds a blank in `attribute`.
bool pageIsBlank(const ManagerHarness& m, int page, std::uint8_t attribute) {
    for (int row = 1; row <= platform::kRows; ++row) {
        for (int column = 1; column <= platform::kColumns; ++column) {
            if (m.cell(row, column, page) != platform::Cell{' ', attribute}) return false;
        }
    }
    return true;
}

class ReferenceScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        m.writeCards("QUIL.DAT", {"ADAMS", "BAKER"});
        m.start();  // start-up, then the script ends at an idle poll
    }
    // Runs `keys` through the main command loop; true when it ended with quit.
    bool run(std::initializer_list<Key> keysToPress) {
        m.press(keysToPress);
        return m.resume();
    }

    ManagerHarness m;
};

TEST_F(ReferenceScreenTest, StateIndexShowsTheStatesInThreeColumnsOfAlternatingColours) {
    run({Key::alt('I')});  // the script ends while the index waits for its key
    EXPECT_EQ(m.screen.viewPage(), kStatePage);
    const int nameColumns[] = {1, 29, 55};
    const int abbreviationColumns[] = {23, 49, 75};
    for (std::size_t i = 0; i < kStateIndex.size(); ++i) {
        int column = static_cast<int>(i) / 18;
        int row = static_cast<int>(i) % 18 + 1;
        SCOPED_TRACE(std::string(kStateIndex[i].name));
        // Column 2 starts with light green, columns 1 and 3 with light blue.
        bool startsBlue = column != 1;
        int foreground = (row % 2 == 1) == startsBlue ? 9 : 10;
        EXPECT_EQ(textOn(m, kStatePage, row, nameColumns[column], kStateIndex[i].name),
                  kStateIndex[i].name);
        EXPECT_EQ(
            textOn(m, kStatePage, row, abbreviationColumns[column], kStateIndex[i].abbreviation),
            kStateIndex[i].abbreviation);
        EXPECT_EQ(m.cell(row, nameColumns[column], kStatePage).attr, attributeOf(foreground, 0));
        EXPECT_EQ(m.cell(row, abbreviationColumns[column] + 1, kStatePage).attr,
                  attributeOf(foreground, 0));
    }
    EXPECT_EQ(m.text(1, 1, 7, kStatePage), "Alabama");
    EXPECT_EQ(m.text(9, 1, 20, kStatePage), "District of Columbia");
    EXPECT_EQ(m.text(18, 29, 13, kStatePage), "North Datkota");
    EXPECT_EQ(m.text(18, 49, 2, kStatePage), "ND");
    EXPECT_EQ(m.text(18, 55, 7, kStatePage), "Wyoming");
    EXPECT_EQ(m.text(18, 75, 2, kStatePage), "WY");
    EXPECT_EQ(m.text(24, 34, 15, kStatePage), " PRESS ANY KEY ");
    EXPECT_EQ(m.cell(24, 34, kStatePage).attr, attributeOf(11, 1));
    EXPECT_EQ(m.cell(20, 1, kStatePage), (platform::Cell{' ', attributeOf(0, 0)}));
}

TEST_F(ReferenceScreenTest, AnyKeyClosesTheStateIndexAndIsNotPassedOn) {
    m.screen.poke(2, 15, 12, {'Z', attributeOf(14, 1)});
    run({Key::alt('I'), keys::kDown});
    EXPECT_EQ(m.screen.viewPage(), 2);
    EXPECT_EQ(m.screen.drawingPage(), 2);
    EXPECT_EQ(m.state().currentCard, 1);    // the Down went to the index
    EXPECT_EQ(m.text(15, 12, 5), "ADAMS");  // the card screen drawn again
    EXPECT_TRUE(pageIsBlank(m, kStatePage, attributeOf(11, 1)));
    EXPECT_EQ(m.state().rowColor.name, 9);
    EXPECT_EQ(m.state().rowColor.abbreviation, 9);
}

TEST_F(ReferenceScreenTest, TheSecondStateIndexShowsItsTextsOnABluePage) {
    run({Key::alt('I'), Key::character('x'), Key::alt('I')});
    EXPECT_EQ(m.screen.viewPage(), kStatePage);
    EXPECT_EQ(m.cell(1, 1, kStatePage).attr, attributeOf(9, 0));
    EXPECT_EQ(m.cell(1, 10, kStatePage), (platform::Cell{' ', attributeOf(11, 1)}));
}

TEST_F(ReferenceScreenTest, TheFirstColumnStartsWithTheRowColourAsKept) {
    m.state().rowColor = {10, 10};
    run({Key::alt('I'), Key::character('x')});
    // A complete drawing leaves it at light blue.
    EXPECT_EQ(m.state().rowColor.name, 9);
    EXPECT_EQ(m.state().rowColor.abbreviation, 9);
    m.state().rowColor = {10, 10};
    run({Key::alt('I')});
    EXPECT_EQ(m.cell(1, 1, kStatePage).attr, attributeOf(10, 0));
    EXPECT_EQ(m.cell(2, 1, kStatePage).attr, attributeOf(9, 0));
    EXPECT_EQ(m.cell(1, 29, kStatePage).attr, attributeOf(10, 0));
    EXPECT_EQ(m.cell(1, 55, kStatePage).attr, attributeOf(9, 0));
}

TEST_F(ReferenceScreenTest, AreaCodeTableShowsFiveGroupsInTheirColours) {
    run({Key::alt('T')});  // the script ends while the table waits for its key
    EXPECT_EQ(m.screen.viewPage(), kAreaPage);
    const platform::Cell blank{' ', attributeOf(0, 0)};
    for (std::size_t i = 0; i < kAreaCodes.size(); ++i) {
        const auto& entry = kAreaCodes[i];
        int group = static_cast<int>(i) / 24 + 1;
        int row = static_cast<int>(i) % 24 + 1;
        SCOPED_TRACE(std::string(entry.city));
        if (entry.state.empty()) {
            EXPECT_EQ(m.cell(row, 16 * group - 15, kAreaPage), blank);
        } else {
            EXPECT_EQ(textOn(m, kAreaPage, row, 16 * group - 15, entry.state), entry.state);
            EXPECT_EQ(m.cell(row, 16 * group - 15, kAreaPage).attr, attributeOf(9, 0));
        }
        EXPECT_EQ(textOn(m, kAreaPage, row, 16 * group - 12, entry.city), entry.city);
        EXPECT_EQ(m.cell(row, 16 * group - 12, kAreaPage).attr, attributeOf(2, 0));
        EXPECT_EQ(textOn(m, kAreaPage, row, 16 * group - 5, entry.areaCode), entry.areaCode);
        EXPECT_EQ(m.cell(row, 16 * group - 5, kAreaPage).attr, attributeOf(9, 0));
    }
    // The blocks of Florida and New York go on at the top of the next group.
    EXPECT_EQ(m.text(1, 17, 13, kAreaPage), "FL Tampa  813");
    EXPECT_EQ(m.text(1, 49, 13, kAreaPage), "NY Bufalo 716");
    EXPECT_EQ(m.text(24, 33, 13, kAreaPage), "NY Albany 518");
    EXPECT_EQ(m.text(1, 1, 13, kAreaPage), "AL ALL... 205");
    EXPECT_EQ(m.text(4, 17, 13, kAreaPage), "HI All... 808");
    EXPECT_EQ(m.text(25, 24, 30, kAreaPage), "INFORMATION: 1-(A.C.)-555-1212");
    EXPECT_EQ(m.cell(25, 24, kAreaPage).attr, attributeOf(9, 0));
}

TEST_F(ReferenceScreenTest, AnyKeyClosesTheAreaCodeTableAndIsNotPassedOn) {
    m.screen.poke(2, 15, 12, {'Z', attributeOf(14, 1)});
    bool quit = run({Key::alt('T'), Key::alt('X')});
    EXPECT_FALSE(quit);  // the Alt-X went to the table
    EXPECT_EQ(m.screen.viewPage(), 2);
    EXPECT_EQ(m.screen.drawingPage(), 2);
    EXPECT_EQ(m.text(15, 12, 5), "ADAMS");
    EXPECT_TRUE(pageIsBlank(m, kAreaPage, attributeOf(9, 0)));
}

}  // namespace
}  // namespace quendle::test
