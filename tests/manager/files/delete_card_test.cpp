// Ctrl-D: the question, then the card taken out and the file packed in one
// rewrite, its first card shown, and Add card once the file is empty.
#include "manager/files/delete_card.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cardfile/card_record.h"
#include "manager/session/parameter_file.h"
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

const std::vector<std::string> kFiveNames{"ADAMS", "BAKER", "CLARK", "DAVIS", "EVANS"};

// Card `card` on show, then Ctrl-D answered with `answer`.
void deleteWithAnswer(ManagerHarness& m, int card, std::string_view answer) {
    // Card 1 is on show after the start, so card 3 takes two Downs. The keys are only queued here;
    // they take effect when the test calls start() or resume().
    for (int i = 1; i < card; ++i) m.press({keys::kDown});
    m.press({Key::ctrl('D')});
    m.keys.type(answer);
    m.press({keys::kEnter});
}

class DeleteCard : public ::testing::Test {
protected:
    StandInPrograms programs;  // no program the delete could start by mistake
};

TEST_F(DeleteCard, AsksInLightRedOnBlueAtRow23) {
    ManagerHarness m;
    m.writeCards("QUIL.DAT", kFiveNames);
    // No answer is queued, so the run stops with the question still on the screen.
    m.press({Key::ctrl('D')});
    m.start();
    EXPECT_EQ(m.text(23, 52, 20), "Delete record <Y/N>?");
    EXPECT_EQ(m.cell(23, 52).attr, attributeOf(12, 1));
    EXPECT_TRUE(m.screen.cursorVisible());
    EXPECT_EQ(m.screen.cursorStart(), 7);
    EXPECT_EQ(m.screen.cursorStop(), 7);
    EXPECT_EQ(m.screen.cursorRow(), 23);
    // The question is 20 characters long from column 52, so the cursor waits right behind it.
    EXPECT_EQ(m.screen.cursorColumn(), 72);
}

TEST_F(DeleteCard, OnlyNOrCapitalNKeepsTheCard) {
    struct Case {
        const char* answer;
        bool kept;
    };
    // The whole answer counts, not its first letter. "no", "n " and even a bare Enter delete the
    // card; only a single n or N keeps it.
    const Case cases[] = {{"n", true},   {"N", true},  {"", false},  {"no", false},
                          {" n", false}, {"y", false}, {"x", false}, {"n ", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("answer \"") + c.answer + "\"");
        ManagerHarness m;
        m.writeCards("QUIL.DAT", kFiveNames);
        deleteWithAnswer(m, 3, c.answer);
        m.start();
        if (c.kept) {
            // Compared byte for byte: keeping the card must not rewrite the file in another form.
            EXPECT_EQ(m.fileBytes("QUIL.DAT"), cardFileBytes(kFiveNames));
            EXPECT_EQ(m.text(23, 52, 25), std::string(25, ' '));
            EXPECT_EQ(m.state().currentCard, 3);
            EXPECT_EQ(m.text(15, 12, 5), "CLARK");
        } else {
            EXPECT_EQ(m.fileBytes("QUIL.DAT"), cardFileBytes({"ADAMS", "BAKER", "DAVIS", "EVANS"}));
            // After a delete the first card is shown, not a neighbour of the one taken out.
            EXPECT_EQ(m.state().currentCard, 1);
            EXPECT_EQ(m.state().cardCount, 4);
            EXPECT_EQ(m.text(15, 12, 5), "ADAMS");
            EXPECT_EQ(m.text(13, 15, 5), "BAKER");
            EXPECT_EQ(m.text(23, 52, 20), std::string(20, ' '));
        }
        // In both branches the card file has to be open at the end, or the next command would find
        // no file to work on.
        EXPECT_TRUE(m.session.cardFile.isOpen());
        EXPECT_EQ(m.screen.viewPage(), 2);
        EXPECT_EQ(m.screen.drawingPage(), 2);
    }
}

TEST_F(DeleteCard, Card5Of9LeavesCard1Of8OnShow) {
    ManagerHarness m;
    m.writeCards("QUIL.DAT", numberedNames(9));
    deleteWithAnswer(m, 5, "y");
    m.start();
    auto names = numberedNames(9);
    // Index 4 is card 5, counted from 1.
    names.erase(names.begin() + 4);
    EXPECT_EQ(m.fileBytes("QUIL.DAT"), cardFileBytes(names));
    EXPECT_EQ(m.state().currentCard, 1);
    EXPECT_EQ(m.text(15, 12, 6), "CARD01");
    EXPECT_EQ(m.text(1, 35, 10), "CARDS:  8 ");
}

TEST_F(DeleteCard, OneOfTwoLeavesTheOtherShownAlone) {
    ManagerHarness m;
    m.writeCards("QUIL.DAT", {"ADAMS", "BAKER"});
    deleteWithAnswer(m, 1, "");
    m.start();
    EXPECT_EQ(m.fileBytes("QUIL.DAT"), cardFileBytes({"BAKER"}));
    EXPECT_EQ(m.text(15, 12, 5), "BAKER");
    // This is where the name of the next card stands; with a single card left it must be blank and
    // not keep the old BAKER.
    EXPECT_EQ(m.text(13, 15, 37), std::string(37, ' '));
}

TEST_F(DeleteCard, EmptyRecordsGoWithTheDeletedCard) {
    ManagerHarness m;
    // The blank record counts as card 2, so card 3 is BAKER. Taking out BAKER drops the blank
    // record as well, and two records are left of four.
    m.writeText("QUIL.DAT", cardFileBytes({"ADAMS"}) + std::string(cardfile::kRecordSize, ' ') +
                                cardFileBytes({"BAKER", "CLARK"}));
    deleteWithAnswer(m, 3, "y");
    m.start();
    EXPECT_EQ(m.fileBytes("QUIL.DAT"), cardFileBytes({"ADAMS", "CLARK"}));
}

TEST_F(DeleteCard, TheLastCardGoneStartsAddCardOnTheEmptyFile) {
    ManagerHarness m;
    m.writeCards("QUIL.DAT", {"ADAMS"});
    // With the only card gone, the keys that follow are read by Add card without a command to
    // start it.
    deleteWithAnswer(m, 1, "");
    m.keys.type("NEWONE");
    // Only the first Enter follows typed text, so the saved record has a name and no other field
    // set.
    for (int field = 0; field < 7; ++field) m.press({keys::kEnter});
    m.start();
    cardfile::CardRecord added;
    added.setField(cardfile::Field::Name, "NEWONE");
    EXPECT_EQ(m.fileBytes("QUIL.DAT"), added.bytes());
    EXPECT_EQ(m.state().cardCount, 1);
}

// The pack is part of the one rewrite: no outside program runs, and the
// terminal's own screen never comes on view.
TEST_F(DeleteCard, PacksWithoutAnOutsideProgramOrTheTerminalsOwnScreen) {
    ManagerHarness m;
    m.writeCards("QUIL.DAT", kFiveNames);
    // Runs start-up before the observer is attached, so that the page changes made there are not
    // counted.
    m.start();
    PageEvents events([] { return false; });
    m.screen.setObserver(&events);
    deleteWithAnswer(m, 2, "y");
    m.resume();
    // events is destroyed before the harness, so the screen must let go of it first.
    m.screen.setObserver(nullptr);
    EXPECT_EQ(events.views, std::vector<PageEvents::Event>{});
    EXPECT_EQ(m.fileBytes("QUIL.DAT"), cardFileBytes({"ADAMS", "CLARK", "DAVIS", "EVANS"}));
}

TEST_F(DeleteCard, TheFileListKeepsItsPlaceOverTheHelpArea) {
    ManagerHarness m;
    m.writeCards("QUIL.DAT", kFiveNames);
    // The list is switched on before the delete; the redrawing after the rewrite must bring back
    // the list and not the help.
    m.press({Key::alt('L')});
    deleteWithAnswer(m, 1, "y");
    m.start();
    EXPECT_TRUE(m.state().fileListVisible);
    EXPECT_FALSE(m.state().helpVisible);
    EXPECT_EQ(m.text(3, 65, 12), "QUIL     DAT");
    EXPECT_EQ(m.cell(3, 65).attr, attributeOf(10, 1));
}

TEST_F(DeleteCard, ANameWithBlanksQuotesOrShellSyntaxIsPackedAndNothingElseRuns) {
    // If a name were passed to a shell, several of these would create a file called pwned; others
    // would break at a blank or a quote.
    const char* names[] = {"my cards.dat", "a;touch pwned;b.dat", "x$(touch pwned).dat",
                           "q\"uote's.dat", "`touch pwned`|touch pwned&.dat"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        ManagerHarness m;
        m.writeCards(name, {"ADAMS", "BAKER", "CLARK"});
        manager::ManagerState parameters;
        // The odd name reaches the program as the default file in QUIL.PRM, so it is open from the
        // start and nobody has to type it.
        parameters.defaultFile = name;
        m.writeText("QUIL.PRM", manager::formatParameterLine(parameters));
        deleteWithAnswer(m, 2, "y");
        m.start();
        EXPECT_EQ(m.state().dataFile, name);
        EXPECT_EQ(m.fileBytes(name), cardFileBytes({"ADAMS", "CLARK"}));
        EXPECT_FALSE(m.exists("pwned"));
        EXPECT_EQ(m.text(15, 12, 5), "ADAMS");
    }
}

TEST_F(DeleteCard, WorksWhereNoProcessCanBeStarted) {
    ManagerHarness m;
    m.writeCards("QUIL.DAT", {"ADAMS", "BAKER", "CLARK"});
    deleteWithAnswer(m, 2, "y");
    // The checks are gathered as text instead of made with EXPECT, because EXPECT_EXIT runs its
    // statement in a child process and failures noted there do not reach this one. An empty result
    // means that all three held.
    auto failures = [&] {
        std::string found;
        auto check = [&](bool ok, const char* what) {
            if (!ok) found += std::string(what) + "\n";
        };
        check(m.fileBytes("QUIL.DAT") == cardFileBytes({"ADAMS", "CLARK"}), "the card is gone");
        check(m.state().currentCard == 1 && m.text(15, 12, 5) == "ADAMS", "card 1 on show");
        check(m.text(25, 20, 20) == std::string(20, ' '), "no failure reported");
        return found;
    };
    EXPECT_EXIT(startWithoutProcesses(m, failures), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quendle::test
