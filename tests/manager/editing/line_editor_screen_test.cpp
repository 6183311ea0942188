// The line editor on the screen: scripted keys in, the text, the cells and
// the cursor out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "key_script.h"
#include "manager/editing/line_editor.h"
#include "platform/screen/scripted_keyboard.h"

namespace quendle::manager {
namespace {

using platform::Cell;
using platform::Key;
using platform::TextScreen;

// Drawing and view page are both set to this one, so the cells the editor writes are the cells
// that text() and attr() read back.
constexpr int kPage = 2;
constexpr std::uint8_t kInk = platform::attributeOf(14, 1);  // the colours in effect
// Differs from kInk, so a cell that still has it was not touched by the editor.
constexpr std::uint8_t kGround = platform::attributeOf(7, 0);

// Notes where the cursor stands, and its shape, each time the editor asks for a key.
class WatchingKeyboard : public platform::ScriptedKeyboard {
public:
    struct Cursor {
        int row, column, start, stop;
        bool operator==(const Cursor&) const = default;
    };

    explicit WatchingKeyboard(const TextScreen& screen) : screen_(screen) {}
    // One entry for each key asked for, so a script of eight keys leaves eight entries, the one
    // for Enter included.
    std::vector<Cursor> seen;

protected:
    // The cursor is noted before the key is handed out, so entry i shows the state after i keys
    // have been dealt with. A read that finds the script empty is noted too.
    std::optional<Key> read(std::optional<std::chrono::milliseconds> limit) override {
        seen.push_back({screen_.cursorRow(), screen_.cursorColumn(), screen_.cursorStart(),
                        screen_.cursorStop()});
        return ScriptedKeyboard::read(limit);
    }

private:
    const TextScreen& screen_;
};

class LineEditorScreen : public ::testing::Test {
protected:
    // Fills the whole page with '#' so that a test sees both what the editor wrote and where it
    // stopped: the first '#' after a line marks the first cell left alone.
    void SetUp() override {
        screen.setPages(kPage, kPage);
        for (int row = 1; row <= platform::kRows; ++row) {
            for (int column = 1; column <= platform::kColumns; ++column) {
                screen.poke(kPage, row, column, Cell{'#', kGround});
            }
        }
        screen.setColor(14, 1);
    }

    // Puts the cursor at the start of the field, queues the whole script and only then runs the
    // editor. The script has to end the line with {Enter}; without it the keyboard runs out and
    // throws ScriptEnded.
    std::string read(int row, int column, std::string_view script,
                     const LineEditorOptions& options = {}) {
        screen.locate(row, column);
        for (Key key : test::parseKeys(script)) keyboard.push(key);
        return readLine(screen, keyboard, options);
    }

    std::string text(int row, int column, int length) const {
        return screen.text(kPage, row, column, length);
    }
    std::uint8_t attr(int row, int column) const { return screen.cell(kPage, row, column).attr; }
    std::pair<int, int> cursor() const { return {screen.cursorRow(), screen.cursorColumn()}; }

    // Declared before the keyboard, which keeps a reference to it.
    TextScreen screen;
    WatchingKeyboard keyboard{screen};
};

TEST_F(LineEditorScreen, TypedTextIsShownAtTheCursorInTheColoursInEffect) {
    // Home and X overwrite the a, giving Xbc; after Ins the Y pushes the rest to the right, giving
    // XYbc.
    EXPECT_EQ(read(5, 20, "abc{Home}X{Ins}Y{Enter}"), "XYbc");
    EXPECT_EQ(text(5, 19, 6), "#XYbc#");
    for (int column = 20; column < 24; ++column) EXPECT_EQ(attr(5, column), kInk) << column;
    EXPECT_EQ(attr(5, 24), kGround);
}

TEST_F(LineEditorScreen, TheCursorStaysWhereTheEditorsCursorIs) {
    read(5, 20, "abcd{Left}{Left}{CtrlEnd}{Enter}");
    std::vector<std::pair<int, int>> seen;
    for (auto c : keyboard.seen) seen.emplace_back(c.row, c.column);
    // Four letters move the cursor from column 20 to 24, two Lefts bring it back to 22, and
    // CtrlEnd cuts off the c and d without moving it.
    std::vector<std::pair<int, int>> expected{{5, 20}, {5, 21}, {5, 22}, {5, 23},
                                              {5, 24}, {5, 23}, {5, 22}, {5, 22}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(cursor(), std::make_pair(5, 22));
    EXPECT_EQ(text(5, 20, 5), "ab  #");
}

TEST_F(LineEditorScreen, WhereEnterLeavesTheCursor) {
    // LineEnd counts from the end of the text, not from the cursor. From column 75 ten characters
    // fill columns 75 to 80 and four cells of row 6, so the next line is row 7. From column 71
    // they end exactly at column 80, and the next line is row 6, with no empty row in between.
    struct Case {
        const char* what;
        int column;
        const char* script;
        EnterAction enter;
        std::pair<int, int> cursor;
    } cases[] = {
        {"empty, stay", 20, "{Enter}", EnterAction::StayOnRow, {5, 20}},
        {"empty, line end", 20, "{Enter}", EnterAction::LineEnd, {6, 1}},
        {"cursor inside, stay", 20, "abc{Left}{Enter}", EnterAction::StayOnRow, {5, 22}},
        {"cursor inside, line end", 20, "abc{Home}{Enter}", EnterAction::LineEnd, {6, 1}},
        {"wrapped, stay", 75, "0123456789{Home}{Enter}", EnterAction::StayOnRow, {5, 75}},
        {"wrapped, line end", 75, "0123456789{Home}{Enter}", EnterAction::LineEnd, {7, 1}},
        {"ends at column 80, line end", 71, "0123456789{Enter}", EnterAction::LineEnd, {6, 1}},
    };
    for (const auto& c : cases) {
        read(5, c.column, c.script, {.prompt = "", .enter = c.enter});
        EXPECT_EQ(cursor(), c.cursor) << c.what;
    }
}

// Find name's prompt stands at row 23, column 52: a long key runs on into row
// 24, and the line end after it must not scroll the card screen up.
TEST_F(LineEditorScreen, ALineEndAfterRow24GoesToRow25WithoutScrolling) {
    // A marker in the top row: if the screen scrolled by one line, it would be gone.
    screen.poke(kPage, 1, 1, Cell{'!', kGround});
    // The prompt takes columns 52 to 57, so 23 of the 31 characters fit in columns 58 to 80 and
    // the other 8 go to row 24.
    const std::string key(31, 'k');
    EXPECT_EQ(read(23, 52, key + "{Enter}", {.prompt = "NAME? ", .enter = EnterAction::LineEnd}),
              key);
    EXPECT_EQ(text(1, 1, 2), "!#");
    EXPECT_EQ(text(23, 51, 30), "#NAME? " + key.substr(0, 23));
    EXPECT_EQ(text(24, 1, 9), key.substr(23) + "#");
    EXPECT_EQ(cursor(), std::make_pair(25, 1));
}

TEST_F(LineEditorScreen, ThePromptComesFirstAndIsNotPartOfTheText) {
    EXPECT_EQ(read(23, 1, "Lee{Enter}", {.prompt = "Name? ", .enter = EnterAction::LineEnd}),
              "Lee");
    EXPECT_EQ(text(23, 1, 10), "Name? Lee#");
    // The first key is asked for only after the six characters of the prompt are on the screen,
    // hence column 7.
    EXPECT_EQ(keyboard.seen.front().column, 7);
    EXPECT_EQ(cursor(), std::make_pair(24, 1));
}

TEST_F(LineEditorScreen, AShorterLineBlanksTheCellsItLeft) {
    // BS takes the f, Left steps back onto the e and Del takes that. Columns 24 and 25 were
    // written once, so they must end as blanks in the colours in effect, while column 26 was never
    // used.
    EXPECT_EQ(read(5, 20, "abcdef{BS}{Left}{Del}{Enter}"), "abcd");
    EXPECT_EQ(text(5, 20, 7), "abcd  #");
    for (int column = 24; column < 26; ++column) EXPECT_EQ(attr(5, column), kInk) << column;
    EXPECT_EQ(attr(5, 26), kGround);
}

TEST_F(LineEditorScreen, EscThenMoreTypingOnAWrappedLine) {
    // Typing fills columns 76 to 80 and three cells of row 6. Esc must blank the cells on both
    // rows and take the cursor back to column 76, where xy then starts.
    EXPECT_EQ(read(5, 76, "abcdefgh{Esc}xy{Enter}"), "xy");
    EXPECT_EQ(text(5, 75, 6), "#xy   ");
    EXPECT_EQ(text(6, 1, 4), "   #");
    EXPECT_EQ(attr(6, 3), kInk);
    EXPECT_EQ(cursor(), std::make_pair(5, 78));
}

TEST_F(LineEditorScreen, ALineRunningPastColumn80ContinuesOnTheNextRow) {
    // Six characters fit in columns 75 to 80; the other four take columns 1 to 4 of row 11, and
    // the cursor follows them.
    read(10, 75, "0123456789{Enter}");
    EXPECT_EQ(text(10, 74, 7), "#012345");
    EXPECT_EQ(text(11, 1, 5), "6789#");
    EXPECT_EQ(cursor(), std::make_pair(11, 5));
}

// A file name typed at row 24, column 63 reaches column 80 at its 18th
// character: the line goes on in row 25 and the card screen stays in place.
TEST_F(LineEditorScreen, ALineRunningPastRow24GoesOnInRow25WithoutScrolling) {
    // Scrolling by one line would move this marker to row 9.
    screen.poke(kPage, 10, 1, Cell{'!', kGround});
    // X replaces the 0 and BS removes the 9. Row 24 keeps X12345, row 25 keeps 678, and column 4
    // of row 25 becomes a blank with the cursor on it.
    EXPECT_EQ(read(24, 75, "0123456789{Home}X{End}{BS}{Enter}"), "X12345678");
    EXPECT_EQ(text(10, 1, 1), "!");
    EXPECT_EQ(text(24, 74, 7), "#X12345");
    EXPECT_EQ(text(25, 1, 5), "678 #");
    EXPECT_EQ(attr(25, 4), kInk);
    EXPECT_EQ(cursor(), std::make_pair(25, 4));
}

TEST_F(LineEditorScreen, A31stCharacterRunsPastA30CharacterField) {
    // Thirty n's take columns 20 to 49, so the Z lands in column 50: the editor has no field width
    // of its own to stop at.
    const std::string typed = std::string(30, 'n') + "Z";
    EXPECT_EQ(read(7, 20, typed + "{Enter}"), typed);
    EXPECT_EQ(text(7, 49, 3), "nZ#");
}

TEST_F(LineEditorScreen, ControlZIsShownAndKept) {
    // Character 26 is kept as text like a letter; it neither ends the line nor vanishes from the
    // screen.
    EXPECT_EQ(read(5, 20, "a{^Z}{Enter}"), "a\x1a");
    EXPECT_EQ(screen.cell(kPage, 5, 21).ch, 26);
}

TEST_F(LineEditorScreen, BellForUpDownAndTheFullLine) {
    std::string full(kMaxLineLength, 'x');
    // Five keys here leave the text as it is, but only three bells are expected: for Up, for Down
    // and for the y that no longer fits. PgUp and AltX stay silent.
    EXPECT_EQ(read(1, 1, "{Up}{PgUp}{Down}{AltX}" + full + "y{Enter}"), full);
    EXPECT_EQ(screen.bellCount(), 3);
    // 255 is 3 x 80 + 15, so the last x is in row 4, column 15.
    EXPECT_EQ(text(4, 15, 2), "x#");  // 255 cells from row 1, column 1
}

TEST_F(LineEditorScreen, InsertModeShowsAHalfBlockCursor) {
    screen.setCursorShape(6, 7);
    read(5, 20, "ab{Ins}c{Left}d{Enter}");
    std::vector<std::pair<int, int>> shapes;
    for (auto c : keyboard.seen) shapes.emplace_back(c.start, c.stop);
    // Ins shows its effect at the next read, the one for c. The Left after it switches insert mode
    // off again, so d is read with the caller's 6 to 7 shape.
    std::vector<std::pair<int, int>> expected{{6, 7}, {6, 7}, {6, 7}, {4, 7},
                                              {4, 7}, {6, 7}, {6, 7}};
    EXPECT_EQ(shapes, expected);
    EXPECT_EQ(screen.cursorStart(), 6);
}

TEST_F(LineEditorScreen, TheCallersCursorShapeComesBackWhenTheKeysRunOut) {
    screen.setCursorShape(0, 7);
    // There is no Enter, so the editor is left by an exception while insert mode is on; the
    // caller's shape has to come back on that way out too.
    EXPECT_THROW(read(5, 20, "{Ins}a"), platform::ScriptEnded);
    EXPECT_EQ(screen.cursorStart(), 0);
    EXPECT_EQ(screen.cursorStop(), 7);
}

TEST_F(LineEditorScreen, InsertModeIsOffAtEveryCallWhateverTheKeyboardsLock) {
    EXPECT_EQ(read(5, 1, "{Ins}ab{Enter}"), "ab");
    EXPECT_TRUE(keyboard.locks().insert);
    // The keyboard's insert lock is still on from the first call, yet X overwrites the c. Insert
    // mode therefore belongs to a single call and is not read from the lock.
    EXPECT_EQ(read(6, 1, "cd{Home}X{Enter}"), "Xd");
    EXPECT_TRUE(keyboard.locks().insert);
}

}  // namespace
}  // namespace quendle::manager
