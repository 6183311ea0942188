// Ctrl-A: "SK.PRM" from the card on show and the parameters, the letter
// program run in the current directory, and the card screen after it.
#include "manager/files/letter_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "cardfile/card_record.h"
#include "platform/screen/key.h"
#include "tests/manager/files/page_events.h"
#include "tests/manager/files/stand_in_programs.h"
#include "tests/manager/manager_harness.h"

namespace quendle::test {
namespace {

using cardfile::Field;
using platform::Key;
namespace keys = platform::keys;

TEST(LetterParameters, EightQuotedItemsFromTheNoteParametersAndPhone) {
    struct Case {
        const char* what;
        std::string note;
        std::string phone1;
        std::string modemString;
        std::string line;
    };
    // Positions count from 1. In the second case characters 6 to 9 are fghi, 18 to 22 are rstuv,
    // 31 is E and 37 is K, the fifth and eleventh letters after the 26 small ones. A note too
    // short for a position gives blanks of the code's full width. Quotes inside the modem string
    // are passed on as they are, without doubling or escaping.
    const Case cases[] = {
        {"an empty note gives codes of blanks", "", "555-0101", "ATV1",
         "\"    \",\"     \",\" \",\" \",\"1\",\"P\",\"ATV1\",\"555-0101\"\r\n"},
        {"the codes are characters 6-9, 18-22, 31 and 37, in upper case",
         "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN", "(555) 123-4567", "ATV1",
         "\"FGHI\",\"RSTUV\",\"E\",\"K\",\"1\",\"P\",\"ATV1\",\"(555) 123-4567\"\r\n"},
        {"blanks inside the codes and the phone stay; only a to z change case",
         // Characters 6-9, 18-22, 31 and 37 of the note marked out with dots between.
         "....."
         " \x81"
         "x "
         "........"
         " y z "
         "........"
         "q"
         "....."
         " "
         "...",
         " 5 5", "ATDT,,\"9\"",
         "\" \x81X \",\" Y Z \",\"Q\",\" \",\"1\",\"P\",\"ATDT,,\"9\"\",\" 5 5\"\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The 1 and P expected in every case are the defaults of a fresh state, as nothing here
        // sets them.
        manager::ManagerState state;
        state.record.setField(Field::Note, c.note);
        state.record.setField(Field::Phone1, c.phone1);
        state.modemString = c.modemString;
        EXPECT_EQ(manager::letterParameterLine(state), c.line);
    }
}

class LetterProgram : public ::testing::Test {
protected:
    void SetUp() override {
        auto record = namedCard("BAKER");
        record.setField(Field::Note, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN");
        // A card file is its records back to back, so the one card with a note can be put between
        // two plain ones.
        m.writeText("QUIL.DAT", std::string(namedCard("ADAMS").bytes()) +
                                    std::string(record.bytes()) +
                                    std::string(namedCard("CLARK").bytes()));
        // 2 and T differ from the defaults 1 and P, so a letter line holding them shows that this
        // file was read.
        m.writeText("QUIL.PRM", "\"2\",\"T\",\"QUIL.DAT\",\"ATDT,,\"\r\n");
    }
    ManagerHarness m;
    StandInPrograms programs;
};

TEST_F(LetterProgram, WritesSkPrmAndRunsTheProgramInTheCurrentDirectory) {
    // The older contents must be replaced whole, not added to.
    m.writeText("SK.PRM", "an older file\r\n");
    programs.addLetterProgram();
    // Moves to BAKER first, so the codes must come from the card on show and not from the first in
    // the file.
    m.press({keys::kDown, Key::ctrl('A')});
    m.start();
    std::string expected = "\"FGHI\",\"RSTUV\",\"E\",\"K\",\"2\",\"T\",\"ATDT,,\",\"555-0101\"\r\n";
    EXPECT_EQ(programs.record("skerrow.prm"), expected);
    EXPECT_EQ(m.fileBytes("SK.PRM"), expected);
    EXPECT_EQ(programs.record("skerrow.cwd"),
              std::filesystem::canonical(m.dir.path()).string() + "\n");
    // The card screen is rebuilt with the same card.
    EXPECT_EQ(m.state().currentCard, 2);
    EXPECT_EQ(m.text(15, 12, 5), "BAKER");
    EXPECT_EQ(m.text(15, 3, 5), "Name:");
    EXPECT_TRUE(m.state().helpVisible);
    EXPECT_EQ(m.screen.viewPage(), 2);
}

TEST_F(LetterProgram, RunsOnTheTerminalsScreenAsItWasAndTheCardScreenComesBackAfter) {
    programs.addLetterProgram();
    // Started before the observer is set, so the page changes of the start-up are not among the
    // events.
    m.start();
    PageEvents events([this] { return programs.record("skerrow.cwd").has_value(); });
    m.screen.setObserver(&events);
    m.press({Key::ctrl('A')});
    m.resume();
    m.screen.setObserver(nullptr);
    using Event = PageEvents::Event;
    // The flag tells whether the program had run by then: page 0 comes on view before it, page 2
    // after it.
    EXPECT_EQ(events.views, (std::vector<Event>{{0, 0, false}, {2, 0, true}}));
    // Unlike the shell, which gets page 0 cleared, the letter program finds the terminal's screen
    // with its text intact.
    EXPECT_TRUE(events.clears.empty());
}

TEST_F(LetterProgram, AFailureToWriteSkPrmIsReportedAndTheProgramIsNotStarted) {
    programs.addLetterProgram();
    // A directory bearing the name makes the write fail, whatever rights the user has.
    std::filesystem::create_directory(m.dir / "SK.PRM");
    m.press({Key::ctrl('A')});
    m.start();
    EXPECT_EQ(m.text(25, 20, 13), "ERROR NUMBER ");
    EXPECT_FALSE(programs.record("skerrow.cwd"));
    EXPECT_TRUE(std::filesystem::is_directory(m.dir / "SK.PRM"));
    // No half-made replacement is left beside it.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m.dir.path())) {
        names.insert(entry.path().filename().string());
    }
    // The whole listing is compared, so a temporary file left under any name would fail the test.
    EXPECT_EQ(names, (std::set<std::string>{"QUIL.DAT", "QUIL.PRM", "QUILFILE", "SK.PRM"}));
}

TEST_F(LetterProgram, AMissingProgramLeavesTheCardScreenRebuiltWithoutAnError) {
    m.press({Key::ctrl('A')});
    m.start();
    EXPECT_TRUE(m.exists("SK.PRM"));
    EXPECT_EQ(m.text(25, 20, 13), std::string(13, ' '));
    EXPECT_EQ(m.text(15, 12, 5), "ADAMS");
    EXPECT_EQ(m.screen.viewPage(), 2);
}

}  // namespace
}  // namespace quendle::test
