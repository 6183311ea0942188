// The common error handler: texts, blanking, the key wait, and resuming the loop.
#include "manager/error_handler.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "platform/os/error.h"
#include "platform/screen/key.h"
#include "platform/screen/scripted_keyboard.h"
#include "platform/screen/text_screen.h"
#include "tests/manager/manager_harness.h"

namespace quendle::test {
namespace {

using platform::attributeOf;
using platform::Key;

// The handler with no key to end its wait: the message stays on the screen.
void reportWithoutKey(ManagerHarness& m, int code) {
    m.screen.setPages(2, 2);
    // With no key queued the wait throws ScriptEnded, so the handler never gets to clear the
    // message and the tests can read it.
    EXPECT_THROW(manager::handleError(m.session, code), platform::ScriptEnded);
}

TEST(ErrorHandler, WritesTheMessageOfTheCodeAndTheSuffixAtRow25Column20) {
    struct Case {
        int code;
        std::string line;
    };
    // A code without a text of its own is shown as a number with two blanks on each side.
    const Case cases[] = {
        {61, "DISK FULL - PRESS ANY KEY"},
        {71, "DISK NOT READY - PRESS ANY KEY"},
        {70, "DISK WRITE PROTECTED - PRESS ANY KEY"},
        {27, "PRINTER NOT READY - PRESS ANY KEY"},
        {7, "OUT OF MEMORY - PRESS ANY KEY"},
        {14, "OUT OF STRING SPACE - PRESS ANY KEY"},
        {53, "ERROR NUMBER  53  - PRESS ANY KEY"},
        {5, "ERROR NUMBER  5  - PRESS ANY KEY"},
        {24, "ERROR NUMBER  24  - PRESS ANY KEY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // A new harness for each code, so that no text is left over from the one before.
        ManagerHarness m;
        reportWithoutKey(m, c.code);
        int length = static_cast<int>(c.line.size());
        // Reads one cell more than the message, which must be blank: nothing may trail behind a
        // short text.
        EXPECT_EQ(m.text(25, 20, length + 1), c.line + " ");
        EXPECT_EQ(m.cell(25, 20).attr, attributeOf(10, 1));
        EXPECT_EQ(m.cell(25, 19 + length).attr, attributeOf(10, 1));
    }
}

// The letter and its colours are ones the handler does not write, so every cell that still has
// them was left alone.
void fill(platform::TextScreen& screen, int row) {
    for (int column = 1; column <= 80; ++column) screen.poke(2, row, column, {'X', 0x4F});
}

TEST(ErrorHandler, BlanksTheMessageAreasBeforeWriting) {
    ManagerHarness m;
    fill(m.screen, 23);
    fill(m.screen, 25);
    reportWithoutKey(m, 53);
    // Row 25 is blanked from column 12 to 74 and keeps both ends. The message for 53 is 33
    // characters long and takes columns 20 to 52, so the blanks behind it start at column 53. In
    // row 23 only columns 52 to 73 are blanked.
    EXPECT_EQ(m.text(25, 1, 11), std::string(11, 'X'));
    EXPECT_EQ(m.text(25, 12, 8), std::string(8, ' '));
    EXPECT_EQ(m.cell(25, 12).attr, attributeOf(10, 1));
    EXPECT_EQ(m.text(25, 53, 22), std::string(22, ' '));
    EXPECT_EQ(m.text(25, 75, 6), std::string(6, 'X'));
    EXPECT_EQ(m.text(23, 51, 24), "X" + std::string(22, ' ') + "X");
}

TEST(ErrorHandler, AnyKeyEndsTheMessageAndIsUsedUp) {
    // A letter, a cursor key and an Alt key: each ends the wait and is taken from the queue, so it
    // cannot act as a command afterwards.
    for (Key key : {Key::character('a'), platform::keys::kDown, Key::alt('X')}) {
        ManagerHarness m;
        fill(m.screen, 25);
        m.press({key});
        m.screen.setPages(2, 2);
        manager::handleError(m.session, 61);
        EXPECT_EQ(m.keys.pending(), 0u);
        // The clearing after the key reaches from column 1, further left than the blanking before
        // the message, but still stops short of column 75.
        EXPECT_EQ(m.text(25, 1, 65), std::string(65, ' '));
        EXPECT_EQ(m.text(25, 75, 6), std::string(6, 'X'));
    }
}

TEST(ErrorHandler, OutOfMemoryInACommandIsOutOfStringSpace) {
    ManagerHarness m;
    m.screen.setPages(2, 2);
    // A failed allocation inside a command gets the text of code 14, not the OUT OF MEMORY of code
    // 7.
    EXPECT_THROW(manager::runWithErrorHandler(m.session, [] { throw std::bad_alloc(); }),
                 platform::ScriptEnded);
    EXPECT_EQ(m.text(25, 20, 19), "OUT OF STRING SPACE");
}

// QUIL.DAT cannot be opened: start-up reports it and the loop runs with no
// card file, so a navigation key fails with "bad file number".
TEST(ErrorHandler, AFailedCommandIsReportedAndTheKeyThatEndsItIsUsedUp) {
    ManagerHarness m;
    // A directory with the name of the card file makes the open fail even though the name exists.
    std::filesystem::create_directory(m.dir / "QUIL.DAT");
    // Alt-H is used up by the start-up report. Down then reaches the loop and fails with 52, and
    // the script ends while that second report is waiting.
    m.press({Key::alt('H'), platform::keys::kDown});
    EXPECT_FALSE(m.start());
    EXPECT_EQ(m.screen.viewPage(), 2);
    EXPECT_EQ(m.text(25, 20, 33), "ERROR NUMBER  52  - PRESS ANY KEY");
    // Alt-H ended the start-up report and never reached the loop.
    EXPECT_TRUE(m.state().helpVisible);
}

TEST(ErrorHandler, AfterTheKeyTheLoopTakesTheNextCommand) {
    ManagerHarness m;
    std::filesystem::create_directory(m.dir / "QUIL.DAT");
    // Alt-H ends the start-up report, Down fails, Home ends the report of that failure, and only
    // the second Alt-H runs as a command and switches the help off.
    m.press({Key::alt('H'), platform::keys::kDown, platform::keys::kHome, Key::alt('H')});
    m.start();
    EXPECT_EQ(m.text(25, 1, 65), std::string(65, ' '));
    EXPECT_FALSE(m.state().helpVisible);
}

}  // namespace
}  // namespace quendle::test
