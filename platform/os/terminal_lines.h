// A stream buffer for a program's reports on a terminal: each line written
// through it goes on to the terminal as withoutControls() shows it, so that
// a file name or a server's text in a report cannot drive the terminal.
// Whole lines only, so that a character is never cut in two; an unfinished
// last line goes when the buffer ends.
#pragma once

#include <streambuf>
#include <string>

namespace quendle::platform {

class TerminalLines : public std::streambuf {
public:
    // Writes to `fd`, which the caller keeps open.
    explicit TerminalLines(int fd) : fd_(fd) {}
    ~TerminalLines() override;
    TerminalLines(const TerminalLines&) = delete;
    TerminalLines& operator=(const TerminalLines&) = delete;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;

private:
    // Hands on the whole lines held, and with `all` the rest too.
    void handOn(bool all);

    int fd_;
    std::string held_;
};

}  // namespace quendle::platform
