// The shell (Alt-E) and the routine that runs outside commands: the command
// line, the terminal's own screen around the command, and what is rebuilt.
#include "manager/files/outside_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/screen/key.h"
#include "platform/screen/text_screen.h"
#include "tests/manager/files/page_events.h"
#include "tests/manager/files/stand_in_programs.h"
#include "tests/manager/files/without_processes.h"
#include "tests/manager/manager_harness.h"

namespace quendle::test {
namespace {

using platform::attributeOf;
using platform::Key;
namespace keys = platform::keys;

TEST(CommandLine, IsTheProgramAndTheRestAfterOneBlankAsOneArgument) {
    struct Case {
        const char* line;
        const char* program;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"SKERROW", "SKERROW", {}},
        {"TRUNSEL QUIL.DAT", "TRUNSEL", {"QUIL.DAT"}},
        {"TRUNSEL MY CARDS.DAT", "TRUNSEL", {"MY CARDS.DAT"}},
        {"TRUNSEL A;RM -RF X;$(TOUCH Y)`Z`\"'.DAT", "TRUNSEL", {"A;RM -RF X;$(TOUCH Y)`Z`\"'.DAT"}},
        {"TRUNSEL  LEADING.DAT", "TRUNSEL", {" LEADING.DAT"}},
    };
    for (const auto& c : cases) {
        auto command = manager::parseCommandLine(c.line);
        EXPECT_EQ(command.program, c.program) << c.line;
        EXPECT_EQ(command.args, c.args) << c.line;
    }
}

class Shell : public ::testing::Test {
protected:
    void SetUp() override {
        m.writeCards("QUIL.DAT", {"ADAMS", "BAKER", "CLARK"});
        m.writeCards("CHANGED", {"ADAMS", "BERTA", "CLARK"});
        // The user copies a card file and changes the open one at the prompt.
        programs.setShell("cp QUIL.DAT NEWCARDS.DAT && cp CHANGED QUIL.DAT");
    }
    bool shellHasRun() const { return m.exists("NEWCARDS.DAT"); }

    ManagerHarness m;
    StandInPrograms programs;
};

TEST_F(Shell, RunsOnTheTerminalsOwnScreenClearedInLightCyanOnBlue) {
    m.start();
    PageEvents events([this] { return shellHasRun(); });
    m.screen.setObserver(&events);
    m.press({Key::alt('E')});
    m.resume();
    m.screen.setObserver(nullptr);
    EXPECT_EQ(programs.record("shell.args"), "0\n");
    // Page 0 on view and cleared before the shell; the card screen on view
    // again only once it is rebuilt after it.
    using Event = PageEvents::Event;
    EXPECT_EQ(events.views, (std::vector<Event>{{0, 0, false}, {2, 0, true}}));
    EXPECT_EQ(events.clears, (std::vector<Event>{{0, attributeOf(11, 1), false}}));
    EXPECT_EQ(m.screen.drawingPage(), 2);
    // Page 0 is cleared again once the card screen is back.
    for (int row = 1; row <= platform::kRows; ++row) {
        EXPECT_EQ(m.text(row, 1, platform::kColumns, 0), std::string(platform::kColumns, ' '));
    }
}

TEST_F(Shell, ComesBackToTheSameCardReadAgainWithTheFilesListedAgain) {
    struct Case {
        const char* what;
        std::vector<Key> before;
        bool helpVisible;
        bool fileListVisible;
    };
    const Case cases[] = {
        {"help panel shown", {}, true, false},
        {"help panel hidden", {Key::alt('H')}, false, false},
        {"file list shown", {Key::alt('L')}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ManagerHarness run;
        run.writeCards("QUIL.DAT", {"ADAMS", "BAKER", "CLARK"});
        run.writeCards("CHANGED", {"ADAMS", "BERTA", "CLARK"});
        run.press({keys::kDown});
        for (Key key : c.before) run.press({key});
        run.press({Key::alt('E')});
        run.start();

        const auto& state = run.state();
        EXPECT_EQ(state.currentCard, 2);
        EXPECT_EQ(state.record, namedCard("BERTA"));
        EXPECT_EQ(run.text(15, 12, 5), "BERTA");
        EXPECT_EQ(run.text(13, 15, 5), "CLARK");
        EXPECT_FALSE(state.modifyMode);
        EXPECT_EQ(state.helpVisible, c.helpVisible);
        EXPECT_EQ(state.fileListVisible, c.fileListVisible);
        EXPECT_EQ(state.fileList, (std::vector<std::string>{"NEWCARDS DAT", "QUIL     DAT"}));
        // The frame is drawn again on the cleared page.
        EXPECT_EQ(run.text(15, 3, 5), "Name:");
        EXPECT_EQ(run.cell(24, 1).ch, 0xC0);
        auto helpRow = run.cell(8, 65);
        if (c.helpVisible) {
            EXPECT_EQ(helpRow.attr, attributeOf(11, 1));
        } else if (c.fileListVisible) {
            EXPECT_EQ(run.text(3, 65, 12), "NEWCARDS DAT");
            EXPECT_EQ(run.cell(4, 65).attr, attributeOf(10, 1));
        } else {
            EXPECT_EQ(helpRow.attr, attributeOf(1, 1));
        }
        EXPECT_EQ(run.screen.viewPage(), 2);
        EXPECT_EQ(run.screen.drawingPage(), 2);
    }
}

// A program that saves by writing a new file and renaming it over the old
// one, as editors and the pack utility do: the card file is the one that
// now bears the name, so the cards shown and written afterwards are on disk.
TEST(ShellReplacingTheCardFile, TheFileNowBearingTheNameIsShownAndWritten) {
    ManagerHarness m;
    StandInPrograms programs;
    m.writeCards("QUIL.DAT", {"ADAMS", "BAKER", "CLARK"});
    m.writeCards("CHANGED", {"ADAMS", "BERTA", "CLARK", "DAVIS"});
    programs.setShell("mv CHANGED QUIL.DAT");
    m.press({keys::kDown, Key::alt('E')});
    m.start();
    EXPECT_EQ(m.state().record, namedCard("BERTA"));
    EXPECT_EQ(m.text(15, 12, 5), "BERTA");
    EXPECT_EQ(m.state().cardCount, 4);

    cardfile::CardFileEdit edit;
    edit.add(namedCard("EVANS"));
    m.session.cardFile.apply(edit);
    EXPECT_EQ(m.fileBytes("QUIL.DAT"),
              cardFileBytes({"ADAMS", "BERTA", "CLARK", "DAVIS", "EVANS"}));
}

// With one card on show the card display never counts the cards again, so
// the count is taken anew after the command: a card added at the prompt is
// kept when the next card is added.
TEST(ShellAddingACard, TheNextAddedCardGoesAfterIt) {
    ManagerHarness m;
    StandInPrograms programs;
    m.writeCards("QUIL.DAT", {"ADAMS"});
    m.writeCards("EXTRA", {"BAKER"});
    programs.setShell("cat EXTRA >> QUIL.DAT");
    m.press({Key::alt('E'), Key::alt('A')});
    m.keys.type("CLARK\r\r\r\r\r\r\r");
    m.start();
    EXPECT_EQ(m.state().cardCount, 3);
    cardfile::CardRecord clark;
    clark.setField(cardfile::Field::Name, "CLARK");
    EXPECT_EQ(m.fileBytes("QUIL.DAT"),
              cardFileBytes({"ADAMS", "BAKER"}) + std::string(clark.bytes()));
}

TEST(ShellNotStarted, IsReportedOnTheCardScreenWithTheCardFileOpen) {
    ManagerHarness m;
    m.writeCards("QUIL.DAT", {"ADAMS", "BAKER"});
    m.press({keys::kDown, Key::alt('E')});
    auto failures = [&] {
        std::string found;
        if (m.text(25, 20, 13) != "OUT OF MEMORY") found += "the failure is reported\n";
        if (m.screen.viewPage() != 2) found += "the card screen is on view\n";
        if (m.text(15, 12, 5) != "BAKER") found += "the card on show stays\n";
        if (!m.session.cardFile.isOpen()) found += "the card file is open\n";
        return found;
    };
    EXPECT_EXIT(startWithoutProcesses(m, failures), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quendle::test
