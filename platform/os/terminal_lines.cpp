/*
 * Single characters through overflow() and runs through xsputn() gather in held_, from which
 * handOn() filters, writes and then removes the finished lines.
 */
#include "platform/os/terminal_lines.h"

#include "platform/os/descriptor_io.h"
#include "platform/os/terminal_text.h"

namespace quendle::platform {

TerminalLines::~TerminalLines() {
    handOn(true);
}

TerminalLines::int_type TerminalLines::overflow(int_type c) {
    // An eof argument carries no character; not_eof() reports success without adding one.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    held_ += traits_type::to_char_type(c);
    if (held_.back() == '\n') handOn(false);
    return c;
}

std::streamsize TerminalLines::xsputn(const char* text, std::streamsize count) {
    held_.append(text, static_cast<std::size_t>(count));
    handOn(false);
    return count;
}

void TerminalLines::handOn(bool all) {
    // No whole line held: rfind gives npos, and npos + 1 is 0.
    std::size_t end = all ? held_.size() : held_.rfind('\n') + 1;
    if (end == 0) return;
    std::string shown;
    for (std::size_t from = 0; from < end;) {
        std::size_t lineEnd = held_.find('\n', from);
        if (lineEnd == std::string::npos || lineEnd >= end) lineEnd = end;
        // Filtered without its '\n', a control that would itself become "?". With "ab\ncd" held
        // and `all` false, end is 3: "ab" goes out, "cd" stays.
        shown += withoutControls(std::string_view(held_).substr(from, lineEnd - from));
        // An unfinished last line stops at `end` and gains no line end.
        if (lineEnd < end) shown += '\n';
        from = lineEnd + 1;
    }
    // A report that cannot be written has nowhere else to go.
    writeAll(fd_, shown);
    held_.erase(0, end);
}

}  // namespace quendle::platform
