// The file list in the help area (Alt-L), selection with the highlight
// (Alt-S), creation by a typed name (Alt-C) and the open step they share.
#include "manager/files/file_selection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen/key.h"
#include "platform/screen/text_screen.h"
#include "tests/manager/manager_harness.h"

namespace quendle::test {
namespace {

using platform::attributeOf;
using platform::Key;
namespace keys = platform::keys;

constexpr auto kListColours = attributeOf(10, 1);
constexpr auto kHighlight = attributeOf(9, 7);
// Foreground and background are the same, so the characters stay in the cells but cannot be seen.
constexpr auto kHidden = attributeOf(1, 1);
constexpr int kColumn = 65;

// An entry is 12 characters wide: eight for the name, a blank and three for the extension.
std::string listRow(const ManagerHarness& m, int row) {
    return m.text(row, kColumn, 12);
}

// The rows of the help area that hold a highlighted entry.
std::vector<int> highlightedRows(const ManagerHarness& m) {
    // Looks at the first cell of every screen row, not only rows 3 to 22, so a highlight drawn
    // outside the window is found too.
    std::vector<int> rows;
    for (int row = 1; row <= platform::kRows; ++row) {
        if (m.cell(row, kColumn).attr == kHighlight) rows.push_back(row);
    }
    return rows;
}

// Whether nothing can be seen in the help area: every cell a blank or drawn
// in the background colour.
bool helpAreaLooksEmpty(const ManagerHarness& m) {
    // A test for blanks alone would be too strict, since text may also be hidden by its colours.
    for (int row = 3; row <= 22; ++row) {
        for (int column = kColumn; column <= 80; ++column) {
            auto cell = m.cell(row, column);
            if (cell.ch != ' ' && cell.attr != kHidden) return false;
        }
    }
    return true;
}

// "F01.DAT", "F02.DAT", ... with one card each, and "QUIL.DAT", which lists last.
void writeNumberedFiles(ManagerHarness& m, int count) {
    for (int i = 1; i <= count; ++i) {
        char name[16];
        // The leading zeros make the order by name the order by number: F02 comes before F10.
        // Above 99 files the names need three digits for that.
        std::snprintf(name, sizeof name, count > 99 ? "F%03d.DAT" : "F%02d.DAT", i);
        // The card's name repeats the file name, so the card on show tells which file was opened.
        m.writeCards(name, {std::string("IN ") + name});
    }
    m.writeCards("QUIL.DAT", {"ADAMS", "BAKER"});
}

TEST(ListForm, IsTheFormTheListHoldsTheNameIn) {
    struct Case {
        const char* name;
        std::optional<std::string> form;
    };
    // The name part is padded to eight characters and the form ends in DAT whatever the extension
    // was, so CARDS.TXT gets the form of CARDS.DAT. A name too short for an extension, or with
    // nine letters before .DAT, has no form.
    const Case cases[] = {
        {"QUIL.DAT", "QUIL     DAT"}, {"ABCDEFGH.DAT", "ABCDEFGH DAT"},
        {"A.DAT", "A        DAT"},    {"CARDS.TXT", "CARDS    DAT"},
        {"ABC", std::nullopt},        {"ABCDEFGHI.DAT", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(manager::listFormOf(c.name), c.form) << c.name;
}

TEST(FileList, AltLShowsTheListOverTheHelpPanelAndHidesItAgain) {
    ManagerHarness m;
    m.writeCards("QUIL.DAT", {"ADAMS"});
    m.writeCards("ABCDEFGH.DAT", {"X"});
    // Written in lower case on disk, but expected in capitals in the list.
    m.writeCards("b.dat", {"Y"});
    m.press({Key::alt('L')});
    m.start();
    EXPECT_FALSE(m.state().helpVisible);
    EXPECT_TRUE(m.state().fileListVisible);
    const char* expected[] = {"ABCDEFGH DAT", "B        DAT", "QUIL     DAT"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(listRow(m, 3 + i), expected[i]);
        EXPECT_EQ(m.cell(3 + i, kColumn).attr, kListColours);
    }
    // The help texts under the list are hidden, not left to show through.
    EXPECT_EQ(m.cell(7, kColumn + 5).attr, kHidden);

    m.press({Key::alt('L')});
    // The second Alt-L takes the list away but does not bring the help back; the area is left
    // looking empty.
    m.resume();
    EXPECT_FALSE(m.state().fileListVisible);
    EXPECT_FALSE(m.state().helpVisible);
    EXPECT_TRUE(helpAreaLooksEmpty(m));
}

TEST(FileList, HelpToggleAfterTheListShowsTheHelpAgain) {
    ManagerHarness m;
    m.writeCards("QUIL.DAT", {"ADAMS"});
    // Alt-H replaces the list with the help in one step. The two share the area, so only one of
    // them may be visible.
    m.press({Key::alt('L'), Key::alt('H')});
    m.start();
    EXPECT_TRUE(m.state().helpVisible);
    EXPECT_FALSE(m.state().fileListVisible);
    EXPECT_EQ(m.text(8, kColumn, 12), "A= Add Card ");
}

// Four files, listed in order on rows 3 to 6. QUIL.DAT is the open one and comes last, so a
// selection starts with the highlight on row 6.
class Selection : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"A.DAT", "B.DAT", "C.DAT"}) {
            std::string base(name, 1);
            // Names such as C-ONE show both the file and the place of the card in it.
            m.writeCards(name, {base + "-ONE", base + "-TWO", base + "-THREE"});
        }
        m.writeCards("QUIL.DAT", {"ADAMS", "BAKER", "CLARK"});
    }
    ManagerHarness m;
};

TEST_F(Selection, HighlightsTheOpenFileInLightBlueOnWhite) {
    m.press({Key::alt('S')});
    m.start();
    EXPECT_EQ(highlightedRows(m), std::vector<int>{6});
    EXPECT_EQ(listRow(m, 6), "QUIL     DAT");
    // The other entries must keep the plain list colours; only one is highlighted.
    for (int row = 3; row <= 5; ++row) EXPECT_EQ(m.cell(row, kColumn).attr, kListColours);
    EXPECT_FALSE(m.state().helpVisible);
}

TEST_F(Selection, DownUpAndCapitalPAndHMoveTheHighlightAndWrap) {
    struct Case {
        const char* what;
        std::vector<Key> keys;
        int row;  // of the highlight; entry i is on row i + 2
    };
    // Every case starts on row 6, the last entry. Two capital H's go up to row 4; Down wraps to
    // row 3, and Up from there wraps back to row 6.
    const Case cases[] = {
        {"Down on the last entry wraps to the first", {keys::kDown}, 3},
        {"Up goes back one", {keys::kUp}, 5},
        {"P moves like Down", {Key::character('P')}, 3},
        {"H moves like Up", {Key::character('H'), Key::character('H')}, 4},
        {"Up on the first entry wraps to the last", {keys::kDown, keys::kUp}, 6},
        {"lower-case p and h, Esc, Left and letters do nothing",
         {Key::character('p'), Key::character('h'), keys::kEsc, keys::kLeft, Key::character('x'),
          Key::alt('P')},
         6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a selection that starts afresh, so it gets its own harness with the same
        // four file names.
        ManagerHarness run;
        for (const char* name : {"A.DAT", "B.DAT", "C.DAT"}) run.writeCards(name, {"X"});
        run.writeCards("QUIL.DAT", {"ADAMS"});
        run.press({Key::alt('S')});
        for (Key key : c.keys) run.press({key});
        run.start();
        EXPECT_EQ(highlightedRows(run), std::vector<int>{c.row});
        // No Enter was pressed, so moving the highlight must not have opened anything.
        EXPECT_EQ(run.state().dataFile, "QUIL.DAT");
    }
}

TEST_F(Selection, EnterOnTheOpenFileReturnsWithTheListShownAndTheSameCard) {
    // The first Down puts card 2 on show. Enter on the file that is already open must keep that
    // card and not go back to the first.
    m.press({keys::kDown, Key::alt('S'), keys::kEnter});
    m.start();
    EXPECT_TRUE(highlightedRows(m).empty());
    EXPECT_TRUE(m.state().fileListVisible);
    for (int row = 3; row <= 6; ++row) EXPECT_EQ(m.cell(row, kColumn).attr, kListColours);
    EXPECT_EQ(m.state().dataFile, "QUIL.DAT");
    EXPECT_EQ(m.state().currentCard, 2);
    EXPECT_EQ(m.text(15, 12, 5), "BAKER");
    EXPECT_TRUE(m.session.cardFile.isOpen());
}

TEST_F(Selection, EnterOnAnotherFileOpensItAtItsFirstCard) {
    // Two Downs go to card 3 of QUIL.DAT first, so a card number carried over into the new file
    // would be seen. Up then moves from QUIL.DAT to C.DAT.
    m.press({keys::kDown, keys::kDown, Key::alt('S'), keys::kUp, keys::kEnter});
    m.start();
    const auto& state = m.state();
    EXPECT_EQ(state.dataFile, "C.DAT");
    EXPECT_EQ(state.currentCard, 1);
    EXPECT_EQ(state.shownCard, 1);
    EXPECT_EQ(state.cardCount, 3);
    EXPECT_FALSE(state.fileSelectionMode);
    EXPECT_EQ(m.text(15, 12, 5), "C-ONE");
    EXPECT_EQ(m.text(13, 15, 5), "C-TWO");
    // The status line field is 15 wide and is filled up with blanks, so no rest of a longer name
    // can stay behind.
    EXPECT_EQ(m.text(24, 63, 15), "C.DAT          ");
    EXPECT_TRUE(state.fileListVisible);
    EXPECT_TRUE(highlightedRows(m).empty());
    EXPECT_EQ(state.fileCount, 4);
}

TEST_F(Selection, AFileThatIsNotEmptyIsNotListedAgain) {
    // Start-up has to run first, because it leaves the listing in QUILFILE that the next step adds
    // to.
    m.start();
    // A listing line that only a reading of the file on disk can bring in.
    m.writeText("QUILFILE",
                m.fileBytes("QUILFILE") + "ZEBRA    DAT       151   3-05-24   7:08a\r\n");
    // Down wraps from QUIL.DAT to A.DAT, so the selection still works with the four entries in
    // memory. The added line comes in only when the file is opened.
    m.press({Key::alt('S'), keys::kDown, keys::kEnter});
    m.resume();
    EXPECT_EQ(m.state().dataFile, "A.DAT");
    // The four files and the added line: QUILFILE was read again but not written anew from the
    // directory.
    EXPECT_EQ(m.state().fileCount, 5);
    EXPECT_EQ(m.state().fileList.back(), "ZEBRA    DAT");
}

TEST_F(Selection, AnEmptyFileIsListedAgainBeforeItsFirstCard) {
    // A file of no bytes, which counts as a card file without cards.
    m.writeText("E.DAT", "");
    m.start();
    m.writeText("QUILFILE",
                m.fileBytes("QUILFILE") + "ZEBRA    DAT       151   3-05-24   7:08a\r\n");
    // E.DAT is the fourth entry: three Downs from QUIL.DAT, the last.
    m.press({Key::alt('S'), keys::kDown, keys::kDown, keys::kDown, keys::kDown, keys::kEnter});
    // The first Down wraps from QUIL.DAT to A.DAT, and the other three go by way of B.DAT and
    // C.DAT to E.DAT.
    m.resume();
    EXPECT_EQ(m.state().dataFile, "E.DAT");
    // A, B, C, E and QUIL. The listing was made anew from the directory, so the added line is gone
    // from QUILFILE as well as from the list.
    EXPECT_EQ(m.state().fileCount, 5);
    EXPECT_EQ(m.fileBytes("QUILFILE").find("ZEBRA"), std::string::npos);
}

// A run with 30 files and QUIL.DAT: Alt-S, then `downs` Downs.
struct ManyFilesRun {
    // The whole run happens in the constructor. No Enter is queued, so it ends with the selection
    // still open and the highlight on the screen.
    explicit ManyFilesRun(int downs) {
        writeNumberedFiles(m, 30);
        m.press({Key::alt('S')});
        for (int i = 0; i < downs; ++i) m.press({keys::kDown});
        m.start();
    }
    ManagerHarness m;
};

TEST(SelectionOfManyFiles, TheOpenFilePastRow22ScrollsTheWindow) {
    ManyFilesRun run(0);
    auto& m = run.m;
    ASSERT_EQ(m.state().fileCount, 31);
    // The open file, entry 31, is on the last row of the window.
    EXPECT_EQ(highlightedRows(m), std::vector<int>{22});
    EXPECT_EQ(listRow(m, 22), "QUIL     DAT");
    // The window has 20 rows, so with entry 31 on row 22 the top row shows entry 31 - 19 = 12.
    EXPECT_EQ(listRow(m, 3), "F12      DAT");
    // Nothing of the list below the help area (row 24 holds the status
    // line's "QUIL.DAT" from column 63; a list entry reads "QUIL     DAT").
    EXPECT_EQ(m.text(23, kColumn, 12), std::string(12, ' '));
    EXPECT_EQ(m.text(24, kColumn, 12).find(" DAT"), std::string::npos);
}

TEST(SelectionOfManyFiles, EveryFileIsReachedWithTheHighlightWithinRows3To22) {
    std::vector<std::string> reached;
    std::vector<std::string> list;
    // The highlight starts on entry 31, so one Down wraps to entry 1 and 31 Downs come round to
    // entry 31 again. Each count is a run of its own.
    for (int downs = 1; downs <= 31; ++downs) {
        ManyFilesRun run(downs);
        auto rows = highlightedRows(run.m);
        // Has to stop the test when it fails, because rows[0] is used right after it.
        ASSERT_EQ(rows.size(), 1u) << downs;
        EXPECT_GE(rows[0], 3);
        EXPECT_LE(rows[0], 22);
        reached.push_back(listRow(run.m, rows[0]));
        list = run.m.state().fileList;
    }
    // From the first entry to the last, in the order of the list.
    EXPECT_EQ(reached, list);
}

TEST(SelectionOfManyFiles, EnterOnAScrolledEntryOpensItAndDrawsTheListFromTheTop) {
    ManagerHarness m;
    writeNumberedFiles(m, 30);
    // Down wraps from entry 31 to entry 1, the first Up wraps back to 31 and the second goes to
    // 30, so the window has moved both ways before Enter.
    m.press({Key::alt('S'), keys::kDown, keys::kUp, keys::kUp, keys::kEnter});
    m.start();
    EXPECT_EQ(m.state().dataFile, "F30.DAT");
    EXPECT_EQ(m.text(15, 12, 10), "IN F30.DAT");
    // The list is drawn from its first entry once the selection is over, although F30.DAT is then
    // not among the 20 rows shown.
    EXPECT_EQ(listRow(m, 3), "F01      DAT");
    EXPECT_EQ(listRow(m, 22), "F20      DAT");
    EXPECT_TRUE(highlightedRows(m).empty());
}

TEST(SelectionOfManyFiles, MoreThan252FilesAreAllKeptAndReachable) {
    ManagerHarness m;
    writeNumberedFiles(m, 259);
    // The highlight starts on QUIL.DAT, entry 260, so one Up reaches entry 259, beyond the 252 in
    // the test's name.
    m.press({Key::alt('S'), keys::kUp, keys::kEnter});
    m.start();
    EXPECT_EQ(m.state().fileCount, 260);
    EXPECT_EQ(m.state().dataFile, "F259.DAT");
    EXPECT_EQ(m.text(15, 12, 11), "IN F259.DAT");
}

TEST(SelectionOfOtherNames, AnOpenFileMissingFromTheListStartsOnTheFirstEntry) {
    // These names do have a list form, or the selection would fail as in the next test. The forms
    // of the first two are not in the list, so the highlight falls back to the first entry.
    for (const char* open : {"CARDS.TXT", "NOTLISTED.DA", "quil.dat"}) {
        SCOPED_TRACE(open);
        ManagerHarness m;
        m.writeCards("B.DAT", {"X"});
        m.writeCards("QUIL.DAT", {"Q"});
        m.writeCards(open, {"ADAMS"});
        // The third field of the parameter line is the card file opened at the start.
        m.writeText("QUIL.PRM", std::string("\"1\",\"P\",\"") + open + "\",\"ATV1\"\r\n");
        m.press({Key::alt('S')});
        m.start();
        // quil.dat is QUIL.DAT to DOS, so the open file is found after all.
        int expectedRow = std::string(open) == "quil.dat" ? 4 : 3;
        EXPECT_EQ(highlightedRows(m), std::vector<int>{expectedRow});
    }
}

TEST(SelectionOfOtherNames, ANameWithoutAListFormIsAnIllegalFunctionCall) {
    ManagerHarness m;
    m.writeCards("LONGNAME.CARDS", {"ADAMS"});
    m.writeCards("B.DAT", {"X"});
    // The name does not fit into the eight characters of a list entry, so there is no form to look
    // for.
    m.writeText("QUIL.PRM", "\"1\",\"P\",\"LONGNAME.CARDS\",\"ATV1\"\r\n");
    m.press({Key::alt('S')});
    m.start();
    EXPECT_EQ(m.text(25, 20, 32), "ERROR NUMBER  5  - PRESS ANY KEY");
    // The list was already drawn when the search failed, so it stays on the screen, but with no
    // entry highlighted.
    EXPECT_EQ(listRow(m, 3), "B        DAT");
    EXPECT_TRUE(highlightedRows(m).empty());
}

class Creation : public ::testing::Test {
protected:
    void SetUp() override {
        m.writeCards("QUIL.DAT", {"ADAMS", "BAKER", "CLARK"});
        m.writeCards("other.dat", {"OTTO", "OSCAR"});
    }
    // Only queues the keys of one creation; the test has to call start() or resume() for them to
    // be read.
    void typeName(std::string_view name) {
        m.press({Key::alt('C')});
        m.keys.type(name);
        m.press({keys::kEnter});
    }
    ManagerHarness m;
};

TEST_F(Creation, AnExistingCardFileIsOpenedAtItsFirstCardWithoutListingAgain) {
    m.start();
    // Taken after start-up, so that a later difference could only come from opening the second
    // file.
    std::string listing = m.fileBytes("QUILFILE");
    typeName("other.dat");
    m.resume();
    // The state holds the name in capitals, while the file on disk is still found under other.dat.
    EXPECT_EQ(m.state().dataFile, "OTHER.DAT");
    EXPECT_EQ(m.text(15, 12, 4), "OTTO");
    EXPECT_EQ(m.text(13, 15, 5), "OSCAR");
    EXPECT_EQ(m.state().cardCount, 2);
    EXPECT_EQ(m.fileBytes("QUILFILE"), listing);
    EXPECT_EQ(m.fileBytes("other.dat"), cardFileBytes({"OTTO", "OSCAR"}));
}

TEST_F(Creation, BlanksTypedAroundTheNameAreNoPartOfIt) {
    // Blanks behind, in front and on both sides; each round starts the program again on the same
    // directory.
    for (std::string_view typed : {"other.dat   ", "  other.dat", "  other.dat  "}) {
        SCOPED_TRACE(std::string(typed));
        m.start();
        typeName(typed);
        m.resume();
        EXPECT_EQ(m.state().dataFile, "OTHER.DAT");
        EXPECT_EQ(m.text(15, 12, 4), "OTTO");
        // Had the blanks been kept, a new file with them in its name would have been made instead
        // of the existing one opened.
        EXPECT_FALSE(m.exists("  OTHER.DAT"));
        EXPECT_FALSE(m.exists("  OTHER.DAT  "));
    }
}

TEST_F(Creation, TheNameIsTypedOverTheStatusLineFileName) {
    m.press({Key::alt('C')});
    // No Enter follows, so the run stops in the middle of the typing.
    m.keys.type("ot");
    m.start();
    // The two letters stand alone: the rest of QUIL.DAT must be blanked when the typing starts.
    EXPECT_EQ(m.text(24, 63, 15), "ot             ");
    EXPECT_TRUE(m.screen.cursorVisible());
    EXPECT_EQ(m.screen.cursorStart(), 7);
    EXPECT_EQ(m.screen.cursorStop(), 7);
    // The open card file is closed before the name is asked for, so a creation that fails has to
    // open it again.
    EXPECT_FALSE(m.session.cardFile.isOpen());
}

TEST_F(Creation, ALowerCaseNameWithoutDatMakesAnEmptyUpperCaseFileOutsideTheList) {
    m.start();
    // This entry has no file behind it. It stays if the old listing is only read again and goes if
    // the directory is listed anew.
    m.writeText("QUILFILE",
                m.fileBytes("QUILFILE") + "ZEBRA    DAT       151   3-05-24   7:08a\r\n");
    typeName("newfile");
    m.resume();
    // The name is put in capitals but gets no .DAT, and so the new file does not show up in the
    // list below.
    EXPECT_EQ(m.state().dataFile, "NEWFILE");
    EXPECT_TRUE(m.exists("NEWFILE"));
    EXPECT_FALSE(m.exists("newfile"));
    EXPECT_EQ(m.fileBytes("NEWFILE"), "");
    // Listed again for the empty file: the directory as it is, without NEWFILE.
    EXPECT_EQ(m.state().fileList, (std::vector<std::string>{"OTHER    DAT", "QUIL     DAT"}));
    // The card number is 1 even though the file has no cards. The six names behind are checked
    // along a diagonal: row 13, column 15 for k = 1, up to row 3, column 25 for k = 6.
    EXPECT_EQ(m.state().currentCard, 1);
    // The names on the cards behind are gone.
    for (int k = 1; k <= 6; ++k)
        EXPECT_EQ(m.text(15 - 2 * k, 13 + 2 * k, 37), std::string(37, ' '));
}

TEST_F(Creation, AFailedCreationOpensTheCardFileThatWasOpenBefore) {
    // Moves to card 2 first, so that the test can tell a return to the same card from a fresh
    // start at card 1.
    m.press({keys::kDown});
    typeName("nosuchdir/x.dat");
    m.start();
    // Path not found, as the utilities say it too.
    EXPECT_EQ(m.text(25, 20, 16), "ERROR NUMBER  76");
    const auto& state = m.state();
    EXPECT_EQ(state.dataFile, "QUIL.DAT");
    // The file was closed for the creation, so being open here means that the failure path opened
    // it again.
    EXPECT_TRUE(m.session.cardFile.isOpen());
    EXPECT_EQ(state.fileList, (std::vector<std::string>{"OTHER    DAT", "QUIL     DAT"}));
    EXPECT_EQ(m.text(15, 12, 5), "BAKER");
    EXPECT_EQ(m.text(13, 15, 5), "CLARK");

    // Esc goes first so that Down is not the key used up by the message. Down then has to move
    // from card 2 to card 3, which shows that the file can be read again.
    m.press({keys::kEsc, keys::kDown});
    m.resume();
    EXPECT_EQ(m.state().currentCard, 3);
    EXPECT_EQ(m.text(15, 12, 5), "CLARK");
}

TEST_F(Creation, AFailedSelectionLeavesCreationAskingForAName) {
    m.start();
    // The second entry, OTHER.DAT, cannot be opened any more.
    std::filesystem::remove(m.dir / "other.dat");
    // A directory takes the place of the file, so the open fails. The list in memory was read
    // before and still offers OTHER.DAT, one Up from QUIL.DAT.
    std::filesystem::create_directory(m.dir / "OTHER.DAT");
    m.press({Key::alt('S'), keys::kUp, keys::kEnter, keys::kEsc});
    m.resume();
    EXPECT_EQ(m.state().dataFile, "QUIL.DAT");
    // The mode must be off after the failure, or the next keys would still go to a selection.
    EXPECT_FALSE(m.state().fileSelectionMode);
    EXPECT_EQ(m.text(15, 12, 5), "ADAMS");

    // A creation by name right after the failure must work as usual and open the existing QUIL.DAT
    // at its first card.
    typeName("QUIL.DAT");
    m.resume();
    EXPECT_EQ(m.state().dataFile, "QUIL.DAT");
    EXPECT_EQ(m.text(15, 12, 5), "ADAMS");
}

}  // namespace
}  // namespace quendle::test
