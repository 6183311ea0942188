// The line editor: every text the user types into the card manager is read
// here, one line at the cursor on the drawing page, in the colours in effect.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/screen/key.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/text_screen.h"

namespace quendle::manager {

inline constexpr std::size_t kMaxLineLength = 255;

// What Enter does on the screen.
enum class EnterAction {
    LineEnd,    // the cursor goes to the start of the row after the line
    StayOnRow,  // the cursor stays where the editor left it
};

// Whether a line may become `text`; an edit that would make a line it does
// not accept is refused with the bell.
using LineRule = std::function<bool(std::string_view text)>;

struct LineEditorOptions {
    std::string prompt;  // written at the cursor before the line; empty for none
    EnterAction enter = EnterAction::StayOnRow;
    LineRule accepts = {};  // none: any line up to kMaxLineLength
};

enum class EditCommand {
    Type,   // the key's own character goes into the line
    Right,  // at the end of the line it adds a space
    Left,
    WordRight,
    WordLeft,
    Home,
    End,
    ToggleInsert,
    DeleteAtCursor,
    DeleteLeft,  // at the start of the line, the character at the cursor
    DeleteToEnd,
    DeleteLine,
    Tab,  // spaces up to the next multiple of 8
    Enter,
    RingBell,
    Ignore,
};

// The editing command bound to `key`.
EditCommand commandFor(platform::Key key);

// The line being edited, its cursor position and insert mode, apart from any screen.
class LineEdit {
public:
    enum class Outcome { GoOn, Bell, Done };

    LineEdit() = default;
    explicit LineEdit(LineRule accepts) : accepts_(std::move(accepts)) {}

    Outcome press(platform::Key key);

    const std::string& text() const { return text_; }
    // 0 (before the first character) to the length of the line.
    std::size_t position() const { return position_; }
    bool insertMode() const { return insert_; }

private:
    Outcome apply(EditCommand command, char character);
    // False, with nothing changed, when the line would grow past its limit.
    bool type(char character);
    std::size_t nextWordStart() const;
    std::size_t previousWordStart() const;

    LineRule accepts_;
    std::string text_;
    std::size_t position_ = 0;
    bool insert_ = false;
};

// Writes the prompt at the cursor, then edits a line there until Enter.
// Returns the text as typed, trailing spaces included. The cursor shape is
// a half block while insert mode is on and the caller's shape otherwise.
std::string readLine(platform::TextScreen& screen, platform::Keyboard& keyboard,
                     const LineEditorOptions& options = {});

}  // namespace quendle::manager
