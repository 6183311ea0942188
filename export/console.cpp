#include "export/console.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "export/run_error.h"
#include "platform/os/descriptor_io.h"

namespace quendle::exporter {

namespace {

constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kLineEnd = "\r\n";

bool controlByte(unsigned char c) {
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F;
}

}  // namespace

std::string ansiForeground(int pc) {
    int ansi = palette::terminalHue(pc);
    return "\x1b[" + std::to_string((pc & 8) != 0 ? 90 + ansi : 30 + ansi) + "m";
}

std::string ansiBackground(int pc) {
    return "\x1b[" + std::to_string(40 + palette::terminalHue(pc)) + "m";
}

Console::Console(int fd, bool styled) : fd_(fd), styled_(styled) {
    if (::isatty(fd) == 1) terminalText_ = platform::Cp437Encoder::forLocale();
}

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
    if (!terminalText_) return send(bytes);
    std::string shown(bytes);
    for (char& c : shown) {
        if (controlByte(static_cast<unsigned char>(c))) c = '.';
    }
    send(terminalText_->encode(shown));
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

void Console::reportQuietly(std::string_view text) noexcept {
    try {
        send(text);
    } catch (const RunError&) {
        // Nowhere left to report to; the exit status still tells.
    }
}

}  // namespace quendle::exporter
