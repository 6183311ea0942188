// The line editor's state on its own: keys in, text, position and insert mode out.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "key_script.h"
#include "manager/editing/line_editor.h"

namespace quendle::manager {
namespace {

using platform::Key;
using test::parseKeys;
namespace keys = platform::keys;

// What a run of keys leaves behind: the editor itself, how often it asked for the bell, and
// whether Enter ended the line.
struct Edited {
    LineEdit edit;
    int bells = 0;
    bool done = false;
};

// Starts from a new, empty editor each time. A key after Enter fails the check but is still
// pressed.
Edited pressAll(const std::vector<Key>& keys) {
    Edited e;
    for (Key key : keys) {
        EXPECT_FALSE(e.done) << "key after Enter";
        switch (e.edit.press(key)) {
            case LineEdit::Outcome::Bell:
                ++e.bells;
                break;
            case LineEdit::Outcome::Done:
                e.done = true;
                break;
            case LineEdit::Outcome::GoOn:
                break;
        }
    }
    return e;
}

Edited pressAll(std::string_view script) {
    return pressAll(parseKeys(script));
}

// One case runs `before`, then the key under test, then `after`; text and position are those at
// the very end.
struct KeyCase {
    const char* what;
    const char* before;
    Key key;
    std::optional<Key> control;  // the same command on a control key
    // Typing more afterwards shows effects that text and position alone would hide, such as insert
    // mode being on.
    const char* after;
    std::string text;
    std::size_t position;
};

// Positions count from 0, and tab stops lie at multiples of eight. From 3 a tab goes to 8, and
// from 8 it goes on to 16. When overwriting, a tab from 1 blanks positions 1 to 7 and leaves "ij";
// in insert mode it pushes the text right instead. Backspace at the start removes the character
// under the cursor, as Del does.
const KeyCase kKeyCases[] = {
    {"right", "abc{Home}", keys::kRight, Key::ctrl('\\'), "", "abc", 1},
    {"right at the end adds a space", "ab", keys::kRight, Key::ctrl('\\'), "", "ab ", 3},
    {"left", "abc", keys::kLeft, Key::ctrl(']'), "", "abc", 2},
    {"left at the start stays", "abc{Home}", keys::kLeft, Key::ctrl(']'), "", "abc", 0},
    {"word right", "ab  cd{Home}", keys::kCtrlRight, Key::ctrl('F'), "", "ab  cd", 4},
    {"word right in the last word", "ab cd{Left}", keys::kCtrlRight, Key::ctrl('F'), "", "ab cd",
     5},
    {"word left", "ab  cd", keys::kCtrlLeft, Key::ctrl('B'), "", "ab  cd", 4},
    {"word left from a word start", "ab  cd{Left}{Left}", keys::kCtrlLeft, Key::ctrl('B'), "",
     "ab  cd", 0},
    {"home", "abc", keys::kHome, Key::ctrl('K'), "", "abc", 0},
    {"end", "abc{Home}", keys::kEnd, Key::ctrl('N'), "", "abc", 3},
    {"insert pushes the rest right", "abc{Home}", keys::kIns, Key::ctrl('R'), "XY", "XYabc", 2},
    {"del", "abc{Home}", keys::kDel, std::nullopt, "", "bc", 0},
    {"del at the end", "abc", keys::kDel, std::nullopt, "", "abc", 3},
    {"backspace", "abc", keys::kBackspace, Key::ctrl('H'), "", "ab", 2},
    {"backspace mid-line", "abc{Left}", keys::kBackspace, Key::ctrl('H'), "", "ac", 1},
    {"backspace at the start", "abc{Home}", keys::kBackspace, Key::ctrl('H'), "", "bc", 0},
    {"delete to the end", "abcd{Home}{Right}", keys::kCtrlEnd, Key::ctrl('E'), "", "a", 1},
    {"esc empties the line and editing goes on", "abc{Left}", keys::kEsc, Key::ctrl('U'), "xy",
     "xy", 2},
    {"tab", "abc", keys::kTab, Key::ctrl('I'), "", "abc     ", 8},
    {"tab at a stop", "abcdefgh", keys::kTab, Key::ctrl('I'), "", "abcdefgh" + std::string(8, ' '),
     16},
    {"tab overwrites", "abcdefghij{Home}{Right}", keys::kTab, Key::ctrl('I'), "", "a       ij", 8},
    {"tab in insert mode", "ab{Home}{Ins}", keys::kTab, Key::ctrl('I'), "", "        ab", 8},
    {"enter", "ab ", keys::kEnter, Key::ctrl('M'), "", "ab ", 3},
};

TEST(LineEdit, EachEditingKeyAndItsControlKey) {
    for (const auto& c : kKeyCases) {
        std::vector<Key> bindings{c.key};
        if (c.control) bindings.push_back(*c.control);
        // The whole script runs anew for each binding, so both keys start from the same line.
        for (Key key : bindings) {
            auto script = parseKeys(c.before);
            script.push_back(key);
            for (Key k : parseKeys(c.after)) script.push_back(k);
            Edited e = pressAll(script);
            std::string label = std::string(c.what) + " by code " + std::to_string(key.code) +
                                " scan " + std::to_string(key.scan);
            EXPECT_EQ(e.edit.text(), c.text) << label;
            EXPECT_EQ(e.edit.position(), c.position) << label;
            EXPECT_EQ(e.bells, 0) << label;
        }
    }
}

TEST(LineEdit, OverwritesByDefault) {
    Edited e = pressAll("abc{Home}X");
    EXPECT_EQ(e.edit.text(), "Xbc");
    EXPECT_EQ(e.edit.position(), 1u);
    EXPECT_FALSE(e.edit.insertMode());
}

TEST(LineEdit, EnterEndsTheLineWithTrailingSpaces) {
    Edited e = pressAll("a  {Enter}");
    EXPECT_TRUE(e.done);
    EXPECT_EQ(e.edit.text(), "a  ");
    EXPECT_TRUE(pressAll("{Enter}").done);
    EXPECT_EQ(pressAll("{Enter}").edit.text(), "");
}

TEST(LineEdit, ListedControlCodesGoIntoTheLine) {
    for (int code : {1, 4, 15, 16, 17, 19, 22, 23, 24, 25, 26}) {
        Edited e = pressAll({Key::character('a'), Key::character(static_cast<std::uint8_t>(code))});
        EXPECT_EQ(e.edit.text(), std::string("a") + static_cast<char>(code)) << code;
    }
    // The counter is an int because an 8-bit one would wrap after 255 and never end the loop.
    for (int code = 32; code <= 255; ++code) {
        EXPECT_EQ(commandFor(Key::character(static_cast<std::uint8_t>(code))), EditCommand::Type)
            << code;
    }
}

// The cursor starts at 2, inside the line, so a key wrongly taken as a move, a deletion or text
// would show in the position or the text.
TEST(LineEdit, OtherKeysLeaveTheLineAndOnlyUpAndDownRing) {
    struct Case {
        Key key;
        int bells;
    } cases[] = {{keys::kUp, 1},         {keys::kDown, 1},    {keys::kPgUp, 0},
                 {keys::kPgDn, 0},       {Key::alt('X'), 0},  {Key::extended(59), 0},
                 {Key::ctrl('C'), 0},    {Key::ctrl('G'), 0}, {Key::ctrl('J'), 0},
                 {Key::ctrl('L'), 0},    {Key::ctrl('T'), 0}, {Key::character(30), 0},
                 {Key::character(31), 0}};
    for (auto c : cases) {
        auto script = parseKeys("abc{Left}");
        script.push_back(c.key);
        Edited e = pressAll(script);
        EXPECT_EQ(e.edit.text(), "abc") << int(c.key.code) << "/" << int(c.key.scan);
        EXPECT_EQ(e.edit.position(), 2u) << int(c.key.code) << "/" << int(c.key.scan);
        EXPECT_EQ(e.bells, c.bells) << int(c.key.code) << "/" << int(c.key.scan);
    }
}

// Insert mode is on before each key. Moving the cursor, deleting to the end, Esc, Enter and a
// second Ins end it; Del, backspace, tab, typed characters and keys without a command keep it.
TEST(LineEdit, WhatSwitchesInsertModeOff) {
    struct Case {
        const char* key;
        bool stillInserting;
    } cases[] = {
        {"{Right}", false},    {"{^\\}", false},       {"{Left}", false},
        {"{^]}", false},       {"{CtrlRight}", false}, {"{^F}", false},
        {"{CtrlLeft}", false}, {"{^B}", false},        {"{Home}", false},
        {"{^K}", false},       {"{End}", false},       {"{^N}", false},
        {"{CtrlEnd}", false},  {"{^E}", false},        {"{Esc}", false},
        {"{^U}", false},       {"{Enter}", false},     {"{^M}", false},
        {"{Ins}", false},      {"{^R}", false},        {"{Del}", true},
        {"{BS}", true},        {"{^H}", true},         {"{Tab}", true},
        {"x", true},           {"{^Z}", true},         {"{Up}", true},
        {"{PgUp}", true},
    };
    for (auto c : cases) {
        Edited e = pressAll(std::string("abc{Left}{Ins}") + c.key);
        EXPECT_EQ(e.edit.insertMode(), c.stillInserting) << c.key;
    }
}

// "bc" goes in before the d, giving "abcd" with the cursor at 3. Right moves to 4 and ends insert
// mode, "e" is added at the end, and after Home the X replaces the a.
TEST(LineEdit, InsertModeLastsUntilSwitchedOff) {
    Edited e = pressAll("ad{Left}{Ins}bc{Right}e{Home}X");
    EXPECT_EQ(e.edit.text(), "Xbcde");
    EXPECT_FALSE(e.edit.insertMode());
}

// The limit is on length, so overwriting still works in a full line, while a refused insertion
// leaves both text and cursor alone. Filling the line to exactly 255 rings no bell.
TEST(LineEdit, LineStopsAt255WithTheBell) {
    const std::string full(kMaxLineLength, 'a');
    // From 250 the next tab stop would be 256, past the limit, so the tab adds the five spaces
    // that fit and rings once.
    const std::string almost(kMaxLineLength - 5, 'a');
    struct Case {
        const char* what;
        std::string script;
        std::string text;
        std::size_t position;
        int bells;
    } cases[] = {
        {"a 256th character", full + "b", full, 255, 1},
        {"right at the end", full + "{Right}", full, 255, 1},
        {"tab near the end", almost + "{Tab}", almost + "     ", 255, 1},
        {"inserting into a full line", full + "{Home}{Ins}b", full, 0, 1},
        {"overwriting in a full line", full + "{Home}b", "b" + full.substr(1), 1, 0},
    };
    for (const auto& c : cases) {
        Edited e = pressAll(c.script);
        EXPECT_EQ(e.edit.text(), c.text) << c.what;
        EXPECT_EQ(e.edit.position(), c.position) << c.what;
        EXPECT_EQ(e.bells, c.bells) << c.what;
    }
}

TEST(LineEdit, ControlZIsPartOfTheText) {
    Edited e = pressAll("ab{^Z}c{Enter}");
    // The literal is split because a hex escape takes every hex digit that follows, and the c
    // would become part of it.
    EXPECT_EQ(e.edit.text(),
              "ab\x1a"
              "c");
}

}  // namespace
}  // namespace quendle::manager
