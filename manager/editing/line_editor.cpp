#include "manager/editing/line_editor.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace quendle::manager {

namespace {

using platform::Key;
namespace keys = platform::keys;

struct KeyBinding {
    Key key;
    EditCommand command;
};

// Every key the editor knows other than the characters 32 to 255, which are typed.
constexpr std::array kKeyBindings{
    KeyBinding{keys::kRight, EditCommand::Right},
    KeyBinding{Key::ctrl('\\'), EditCommand::Right},
    KeyBinding{keys::kLeft, EditCommand::Left},
    KeyBinding{Key::ctrl(']'), EditCommand::Left},
    KeyBinding{keys::kCtrlRight, EditCommand::WordRight},
    KeyBinding{Key::ctrl('F'), EditCommand::WordRight},
    KeyBinding{keys::kCtrlLeft, EditCommand::WordLeft},
    KeyBinding{Key::ctrl('B'), EditCommand::WordLeft},
    KeyBinding{keys::kHome, EditCommand::Home},
    KeyBinding{Key::ctrl('K'), EditCommand::Home},
    KeyBinding{keys::kEnd, EditCommand::End},
    KeyBinding{Key::ctrl('N'), EditCommand::End},
    KeyBinding{keys::kIns, EditCommand::ToggleInsert},
    KeyBinding{Key::ctrl('R'), EditCommand::ToggleInsert},
    KeyBinding{keys::kDel, EditCommand::DeleteAtCursor},
    KeyBinding{keys::kBackspace, EditCommand::DeleteLeft},  // also Ctrl-H
    KeyBinding{keys::kCtrlEnd, EditCommand::DeleteToEnd},
    KeyBinding{Key::ctrl('E'), EditCommand::DeleteToEnd},
    KeyBinding{keys::kEsc, EditCommand::DeleteLine},
    KeyBinding{Key::ctrl('U'), EditCommand::DeleteLine},
    KeyBinding{keys::kTab, EditCommand::Tab},      // also Ctrl-I
    KeyBinding{keys::kEnter, EditCommand::Enter},  // also Ctrl-M
    KeyBinding{keys::kUp, EditCommand::RingBell},
    KeyBinding{keys::kDown, EditCommand::RingBell},
    // Control characters that go into the line as they are.
    KeyBinding{Key::ctrl('A'), EditCommand::Type},
    KeyBinding{Key::ctrl('D'), EditCommand::Type},
    KeyBinding{Key::ctrl('O'), EditCommand::Type},
    KeyBinding{Key::ctrl('P'), EditCommand::Type},
    KeyBinding{Key::ctrl('Q'), EditCommand::Type},
    KeyBinding{Key::ctrl('S'), EditCommand::Type},
    KeyBinding{Key::ctrl('V'), EditCommand::Type},
    KeyBinding{Key::ctrl('W'), EditCommand::Type},
    KeyBinding{Key::ctrl('X'), EditCommand::Type},
    KeyBinding{Key::ctrl('Y'), EditCommand::Type},
    KeyBinding{Key::ctrl('Z'), EditCommand::Type},
};

constexpr char kFirstPrintable = 32;

// The cursor movements, Ctrl-End, Esc and Enter leave insert mode.
constexpr bool endsInsertMode(EditCommand command) {
    switch (command) {
        case EditCommand::Right:
        case EditCommand::Left:
        case EditCommand::WordRight:
        case EditCommand::WordLeft:
        case EditCommand::Home:
        case EditCommand::End:
        case EditCommand::DeleteToEnd:
        case EditCommand::DeleteLine:
        case EditCommand::Enter:
            return true;
        default:
            return false;
    }
}

}  // namespace

EditCommand commandFor(Key key) {
    for (const auto& binding : kKeyBindings) {
        if (binding.key == key) return binding.command;
    }
    if (!key.isExtended() && key.code >= kFirstPrintable) return EditCommand::Type;
    return EditCommand::Ignore;
}

LineEdit::Outcome LineEdit::press(Key key) {
    if (!accepts_) return apply(commandFor(key), static_cast<char>(key.code));
    const std::string before = text_;
    const std::size_t position = position_;
    const Outcome outcome = apply(commandFor(key), static_cast<char>(key.code));
    if (text_ != before && !accepts_(text_)) {
        text_ = before;
        position_ = position;
        return Outcome::Bell;
    }
    return outcome;
}

LineEdit::Outcome LineEdit::apply(EditCommand command, char character) {
    if (endsInsertMode(command)) insert_ = false;
    switch (command) {
        case EditCommand::Type:
            return type(character) ? Outcome::GoOn : Outcome::Bell;
        case EditCommand::Right:
            if (position_ < text_.size()) {
                ++position_;
                return Outcome::GoOn;
            }
            return type(' ') ? Outcome::GoOn : Outcome::Bell;
        case EditCommand::Left:
            if (position_ > 0) --position_;
            return Outcome::GoOn;
        case EditCommand::WordRight:
            position_ = nextWordStart();
            return Outcome::GoOn;
        case EditCommand::WordLeft:
            position_ = previousWordStart();
            return Outcome::GoOn;
        case EditCommand::Home:
            position_ = 0;
            return Outcome::GoOn;
        case EditCommand::End:
            position_ = text_.size();
            return Outcome::GoOn;
        case EditCommand::ToggleInsert:
            insert_ = !insert_;
            return Outcome::GoOn;
        case EditCommand::DeleteAtCursor:
            if (position_ < text_.size()) text_.erase(position_, 1);
            return Outcome::GoOn;
        case EditCommand::DeleteLeft:
            if (position_ > 0) --position_;
            if (position_ < text_.size()) text_.erase(position_, 1);
            return Outcome::GoOn;
        case EditCommand::DeleteToEnd:
            text_.erase(position_);
            return Outcome::GoOn;
        case EditCommand::DeleteLine:
            text_.clear();
            position_ = 0;
            return Outcome::GoOn;
        case EditCommand::Tab:
            do {
                if (!type(' ')) return Outcome::Bell;
            } while (position_ % 8 != 0);
            return Outcome::GoOn;
        case EditCommand::Enter:
            return Outcome::Done;
        case EditCommand::RingBell:
            return Outcome::Bell;
        case EditCommand::Ignore:
            return Outcome::GoOn;
    }
    return Outcome::GoOn;
}

bool LineEdit::type(char character) {
    bool grows = insert_ || position_ == text_.size();
    if (grows) {
        if (text_.size() >= kMaxLineLength) return false;
        text_.insert(position_, 1, character);
    } else {
        text_[position_] = character;
    }
    ++position_;
    return true;
}

// Past the rest of the word under the cursor and the spaces after it.
std::size_t LineEdit::nextWordStart() const {
    std::size_t at = position_;
    while (at < text_.size() && text_[at] != ' ') ++at;
    while (at < text_.size() && text_[at] == ' ') ++at;
    return at;
}

// Back over the spaces before the cursor and the word before them.
std::size_t LineEdit::previousWordStart() const {
    std::size_t at = position_;
    while (at > 0 && text_[at - 1] == ' ') --at;
    while (at > 0 && text_[at - 1] != ' ') --at;
    return at;
}

namespace {

using platform::kColumns;
using platform::kRows;
using platform::TextScreen;

constexpr int kInsertCursorStart = 4;
constexpr int kInsertCursorStop = 7;

// The line as it stands on the screen. Cells are counted from the top left
// of the page; the line never scrolls the page, which would move the whole
// card screen up a row: past column 80 of row 24 it goes on in row 25.
class LineView {
public:
    explicit LineView(TextScreen& screen)
        : screen_(screen),
          origin_(cellIndex(screen.cursorRow(), screen.cursorColumn())),
          callerCursorStart_(screen.cursorStart()),
          callerCursorStop_(screen.cursorStop()) {}
    ~LineView() { screen_.setCursorShape(callerCursorStart_, callerCursorStop_); }
    LineView(const LineView&) = delete;
    LineView& operator=(const LineView&) = delete;

    // Redraws the cells that changed since the last call, blanks the cells a
    // shorter line left, and puts the cursor and its shape where the edit has them.
    void show(const LineEdit& edit) {
        const std::string& text = edit.text();
        std::size_t firstChange =
            std::mismatch(text.begin(), text.end(), shown_.begin(), shown_.end()).first -
            text.begin();
        std::size_t end = std::max(text.size(), shown_.size());
        if (firstChange < end) {
            std::string cells = text.substr(firstChange);
            cells.resize(end - firstChange, ' ');
            write(firstChange, cells);
        }
        shown_ = text;
        locateAt(edit.position());
        if (edit.insertMode()) {
            screen_.setCursorShape(kInsertCursorStart, kInsertCursorStop);
        } else {
            screen_.setCursorShape(callerCursorStart_, callerCursorStop_);
        }
    }

    // The cursor to the start of the row after the line. From row 24 it goes
    // to row 25: a new line there would scroll the whole card screen up.
    void writeLineEnd() {
        locateAt(shown_.size());
        // A line that ended at column 80 already has the cursor there.
        if (!shown_.empty() && screen_.cursorColumn() == 1) return;
        screen_.locate(std::min(screen_.cursorRow() + 1, kRows), 1);
    }

private:
    static int cellIndex(int row, int column) { return (row - 1) * kColumns + (column - 1); }

    struct Place {
        int row;
        int column;
    };

    // Past column 80 of row 25, the last row, the line goes on at its column 1.
    Place placeOf(std::size_t position) const {
        int index = origin_ + static_cast<int>(position);
        return {std::min(index / kColumns + 1, kRows), index % kColumns + 1};
    }

    void locateAt(std::size_t position) {
        Place place = placeOf(position);
        screen_.locate(place.row, place.column);
    }

    // The cells of the line from `position` on, in the colours in effect.
    void write(std::size_t position, const std::string& cells) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            Place place = placeOf(position + i);
            screen_.poke(screen_.drawingPage(), place.row, place.column,
                         {static_cast<std::uint8_t>(cells[i]), screen_.attribute()});
        }
    }

    TextScreen& screen_;
    const int origin_;
    int callerCursorStart_;
    int callerCursorStop_;
    std::string shown_;
};

}  // namespace

std::string readLine(TextScreen& screen, platform::Keyboard& keyboard,
                     const LineEditorOptions& options) {
    screen.print(options.prompt);
    LineEdit edit(options.accepts);
    LineView view(screen);
    platform::TypingLine typing(keyboard);
    for (;;) {
        LineEdit::Outcome outcome = edit.press(keyboard.wait());
        if (outcome == LineEdit::Outcome::Bell) screen.bell();
        view.show(edit);
        if (outcome == LineEdit::Outcome::Done) {
            if (options.enter == EnterAction::LineEnd) view.writeLineEnd();
            return edit.text();
        }
    }
}

}  // namespace quendle::manager
