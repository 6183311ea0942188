/*
 * Writes screen text and converted output to one descriptor, with send() as the single way out, so
 * each failed write becomes the same RunError. Escape sequences pass through style(), which drops
 * them when styling is off and otherwise notes that the destructor has a reset to send. Whether
 * the descriptor is a terminal is kept apart from styling, so data() still converts card text on a
 * terminal where colours are off.
 */
#include "export/console.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "export/run_error.h"
#include "platform/os/descriptor_io.h"
#include "platform/screen/cp437_encoder.h"

namespace quendle::exporter {

namespace {

constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

std::string ansiForeground(int pc) {
    int ansi = palette::terminalHue(pc);
    // Bit 8 marks a bright colour: a hue of 1 gives code 91 with it and 31 without.
    return "\x1b[" + std::to_string((pc & 8) != 0 ? 90 + ansi : 30 + ansi) + "m";
}

std::string ansiBackground(int pc) {
    return "\x1b[" + std::to_string(40 + palette::terminalHue(pc)) + "m";
}

Console::Console(int fd, bool styled) : fd_(fd), terminal_(::isatty(fd) == 1), styled_(styled) {}

Console::~Console() {
    if (coloured_) reportQuietly(kReset);
}

bool Console::wantsStyle(int fd) {
    return ::isatty(fd) == 1 && std::getenv("NO_COLOR") == nullptr;
}

void Console::send(std::string_view bytes) {
    if (int err = platform::writeAll(fd_, bytes)) {
        throw RunError(run_error::kWriteFault, std::string("console: ") + std::strerror(err));
    }
}

void Console::line(std::string_view text) {
    std::string bytes(text);
    bytes += kLineEnd;
    send(bytes);
}

void Console::data(std::string_view bytes) {
    if (!terminal_) return send(bytes);
    std::string shown;
    shown.reserve(bytes.size());
    // For "A", CR LF, "B" the rounds start at 0 and 3; the last sets `from` to 6, past the size of
    // 4, which ends the loop.
    for (std::size_t from = 0; from < bytes.size();) {
        std::size_t end = bytes.find(kLineEnd, from);
        if (end == std::string_view::npos) end = bytes.size();
        shown += platform::cardTextForTerminal(bytes.substr(from, end - from));
        if (end < bytes.size()) shown += kLineEnd;
        from = end + kLineEnd.size();
    }
    send(shown);
}

void Console::style(const std::string& sequence) {
    if (!styled_) return;
    send(sequence);
    coloured_ = true;
}

void Console::setColour(int pc) {
    style(ansiForeground(pc));
}

void Console::setBackground(int pc) {
    style(ansiBackground(pc));
}

void Console::clear() {
    style("\x1b[2J\x1b[H");
}

// The destructor relies on this not throwing.
void Console::reportQuietly(std::string_view text) noexcept {
    try {
        send(text);
    } catch (const RunError&) {
        // Nowhere left to report to; the exit status still tells.
    }
}

}  // namespace quendle::exporter
