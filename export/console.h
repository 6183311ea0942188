// The console screen of the utilities: standard output, line by line, each
// line ended by CR LF. Colours and clearing become terminal escape sequences
// only on a terminal, and only when NO_COLOR is unset; otherwise the same
// lines come plain, so a redirected run holds no control bytes.
#pragma once

#include <string>
#include <string_view>

#include "platform/screen/palette.h"

namespace quendle::exporter {

// The escape sequence that selects PC colour `pc` (0-15; 8-15 bright) as the
// foreground, or (0-7) as the background.
std::string ansiForeground(int pc);
std::string ansiBackground(int pc);

class Console {
public:
    // Writes to `fd`; `styled` allows escape sequences.
    Console(int fd, bool styled);
    // Puts the terminal's own colours back when any were changed.
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // `fd` is a terminal and NO_COLOR is not set at all.
    static bool wantsStyle(int fd);

    bool styled() const { return styled_; }

    // Screen text and a line end. Throws RunError (write fault) on failure.
    void line(std::string_view text = {});
    // Output sent to the console device. On a terminal the text between the
    // line ends (CR LF) is card text: CP437, shown in the terminal's
    // characters with every other control as "?" (terminal_text.h), so that
    // card contents cannot drive the terminal. Elsewhere the bytes go as
    // they are. Throws as line() does.
    void data(std::string_view bytes);
    void setColour(int pc);
    void setBackground(int pc);
    // Clears the screen and homes the cursor; nothing when plain.
    void clear();
    // The run-time error report, written whatever fails.
    void reportQuietly(std::string_view text) noexcept;

private:
    void send(std::string_view bytes);
    void style(const std::string& sequence);

    int fd_;
    bool terminal_;
    bool styled_;
    bool coloured_ = false;
};

}  // namespace quendle::exporter
