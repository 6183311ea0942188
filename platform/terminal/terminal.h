// The real terminal: shows the page on view of a TextScreen and reads keys
// from the terminal, decoded into PC keys. The only part of the program that
// drives the terminal.
//
// Page 0 is the terminal's own screen, the shell's as it was before the card
// manager started: while it is on view the terminal is left in its normal
// mode for outside programs. Pages 1 to 3 are drawn on the alternate screen
// in full-screen (curses) mode, entered whenever such a page comes on view;
// the page is drawn at the next render, as every change is. A terminal of
// 24 rows is asked for a 25th; while it has only 24, a page is drawn without
// its top row (the card screen's date, card count and clock), or without its
// bottom row where it says so.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>

#include "platform/screen/keyboard.h"
#include "platform/screen/text_screen.h"
#include "platform/terminal/key_decoder.h"

namespace quendle::platform {

// Why the terminal cannot be used (none at all, too small, unknown type);
// main reports it once the terminal has been restored.
struct TerminalError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One at a time. The terminal is restored on destruction, at exit() and on
// fatal signals, before anything else is printed.
class Terminal : public Keyboard, public ScreenObserver {
public:
    // A terminal of 24 rows, asked in vain for a 25th, shows rows 2 to 25.
    static constexpr int kMinRows = kRows - 1;
    static constexpr int kMinColumns = kColumns;

    // Installs itself as the screen's observer. Throws TerminalError when
    // standard input or output is no terminal, the terminal cannot place the
    // cursor (TERM=dumb), or it is smaller than 80 x 24. Draws without colours
    // where the terminal has fewer than 8 or NO_COLOR is set, and in the
    // locale's character set, with the terminal's line-drawing characters,
    // where that is not UTF-8.
    explicit Terminal(TextScreen& screen);
    ~Terminal() override;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Draws the page on view when the screen changed since it was last drawn.
    void render();
    // On a terminal of 24 rows `page` is shown without its bottom row, not
    // its top row: for a page whose rows above the bottom one all count.
    void leaveOutBottomRow(int page);

    bool keyWaiting(std::chrono::milliseconds limit) override;
    // Switches Scroll Lock off on a Linux console.
    void clearScrollLock() override;
    // On a Linux console the lock states can be read, never waited for.
    bool locksNeedPolling() const override { return consoleLocks_; }
    // While no line is typed, Alt sent with the eighth bit set is Alt, and
    // Esc waits longer for a letter after it.
    void setTypingLine(bool typing) override;
    void wakeOn(int fd) override { wakeFd_ = fd; }

    void viewPageChanged(int page) override;
    void viewPageCleared(int page, std::uint8_t attribute) override;
    void bell() override;
    void present() override { render(); }

protected:
    std::optional<Key> read(std::optional<std::chrono::milliseconds> limit) override;
    // Caps, Num and Scroll Lock from a Linux console; all off elsewhere.
    LockStates deviceLocks() const override;

private:
    class Curses;
    class ProcessHooks;

    // Whether a key came within `limit`; false too when `wakeable` and
    // wakeFd_ became readable.
    bool waitForKey(std::optional<std::chrono::milliseconds> limit, bool wakeable = false);
    // Whether wakeFd_ (when `wakeable`) became readable.
    bool readInput(int timeoutMs, bool wakeable);
    void enterCurses();
    void leaveCurses();
    void draw(bool full);
    void handleResize();

    TextScreen& screen_;
    int colours_ = 0;
    bool utf8_ = true;  // the locale's character set is UTF-8
    std::array<bool, kPageCount> bottomRowGoes_{};
    std::unique_ptr<ProcessHooks> hooks_;
    std::unique_ptr<Curses> curses_;  // made when a page other than 0 first comes on view
    bool inCurses_ = false;
    int wakeFd_ = -1;
    bool fullDrawDue_ = false;  // curses entered, its first frame not yet drawn
    bool consoleLocks_ = false;
    std::optional<std::uint64_t> drawnRevision_;
    // What the last draw showed: a change of revision that leaves it the
    // same (the clock written again unchanged) sends the terminal nothing.
    std::optional<ScreenPicture> drawn_;
    KeyDecoder decoder_;
};

}  // namespace quendle::platform
