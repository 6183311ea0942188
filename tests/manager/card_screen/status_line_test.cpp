// The status line: date, time, card count, file name and the lock states.
#include <gtest/gtest.h>

#include <string>

#include "platform/screen/key.h"
#include "platform/screen/text_screen.h"
#include "tests/manager/manager_harness.h"

namespace quendle::test {
namespace {

using platform::attributeOf;

// The file name comes from the third value in QUIL.PRM and is shown in capitals. The date is
// written month first.
TEST(StatusLine, ShowsDateTimeCountAndFileNameInTheirColours) {
    ManagerHarness m;
    m.writeText("QUIL.PRM", "\"1\",\"P\",\"cards.dat\",\"ATV1\"\r\n");
    m.writeCards("CARDS.DAT", {"ADAMS", "BAKER", "CLARK"});
    m.start();
    EXPECT_EQ(m.text(1, 2, 10), "03-05-2024");
    EXPECT_EQ(m.cell(1, 2).attr, attributeOf(13, 1));
    EXPECT_EQ(m.text(1, 71, 8), "07:08:09");
    // Column 78 holds the last digit of the time, so the colour must cover all eight characters.
    EXPECT_EQ(m.cell(1, 78).attr, attributeOf(13, 1));
    EXPECT_EQ(m.text(1, 35, 10), "CARDS:  3 ");
    EXPECT_EQ(m.cell(1, 35).attr, attributeOf(14, 1));
    EXPECT_EQ(m.text(24, 63, 9), "CARDS.DAT");
    EXPECT_EQ(m.cell(24, 63).attr, attributeOf(14, 1));
}

TEST(StatusLine, AShorterCountLeavesNoDigitOfALongerOne) {
    ManagerHarness m;
    m.writeCards("QUIL.DAT", numberedNames(1000));
    m.writeCards("FEW.DAT", {"ADAMS", "BAKER", "CLARK", "DAVIS", "EVANS"});
    m.start();
    EXPECT_EQ(m.text(1, 35, 14), "CARDS:  1000  ");
    // Select FEW.DAT, listed before the open QUIL.DAT.
    m.press({platform::Key::alt('S'), platform::keys::kUp, platform::keys::kEnter});
    m.resume();
    EXPECT_EQ(m.state().cardCount, 5);
    // The count starts in column 43. Going from 1000 to 5 has to blank the three columns after the
    // new digit.
    EXPECT_EQ(m.text(1, 35, 14), "CARDS:  5     ");
}

TEST(StatusLine, FollowsTheClockAtEveryIdlePoll) {
    ManagerHarness m;
    m.writeCards("QUIL.DAT", {"ADAMS"});
    m.start();
    m.clock.set({1999, 12, 31, 23, 59, 58});
    // No key is queued, so the new date and time must reach the screen without one.
    m.resume();
    EXPECT_EQ(m.text(1, 2, 10), "12-31-1999");
    EXPECT_EQ(m.text(1, 71, 8), "23:59:58");
}

TEST(StatusLine, ShowsTheLockStatesAndSwitchesScrollLockOff) {
    struct Case {
        platform::LockStates locks;
        // INS follows the Ins key and not the lock states: the first and third cases have the same
        // last lock value, but only the one that presses Ins shows INS.
        bool pressIns;
        std::string num, caps, ins;
    };
    const Case cases[] = {
        {{true, false, false, true}, true, "NUM", "    ", "INS"},
        {{false, true, false, false}, false, "   ", "CAPS", "   "},
        {{true, true, false, true}, false, "NUM", "CAPS", "   "},
    };
    for (const auto& c : cases) {
        ManagerHarness m;
        m.writeCards("QUIL.DAT", {"ADAMS"});
        m.keys.setLocks(c.locks);
        if (c.pressIns) m.press({platform::keys::kIns});
        m.start();
        EXPECT_EQ(m.text(25, 65, 3), c.num);
        EXPECT_EQ(m.text(25, 70, 4), c.caps);
        EXPECT_EQ(m.text(25, 76, 3), c.ins);
        // The colour holds in the first case too, where the CAPS columns are blank.
        EXPECT_EQ(m.cell(25, 70).attr, attributeOf(13, 1));
        // Read back from the keyboard, since the screen has no columns for this lock here.
        EXPECT_FALSE(m.keys.locks().scroll);
    }
}

TEST(StatusLine, ALongFileNameIsCutAtTheEndOfItsRow) {
    ManagerHarness m;
    m.writeText("QUIL.PRM", "\"1\",\"P\",\"averyveryverylongname.dat\",\"ATV1\"\r\n");
    m.writeCards("averyveryverylongname.dat", {"ADAMS"});
    m.start();
    // From column 63 the full 25 characters would run to column 87. The name is cut to 17, ending
    // in column 79, and column 80 stays blank.
    EXPECT_EQ(m.text(24, 63, 18), "AVERYVERYVERYLONG ");
    // Nothing scrolled: the frame's bottom edge is still on row 24.
    EXPECT_EQ(m.cell(24, 1).ch, 0xC0);
}

}  // namespace
}  // namespace quendle::test
