/*
 * Reads single keys and handles SIGINT, sharing the saved terminal settings between the two. A key
 * wait on a terminal saves the settings, goes raw, reads a byte and restores them; if a signal
 * ends the program in between, the handler restores them from the same copy. Input that is not a
 * terminal is read byte by byte with no change of settings.
 */
#include "export/console_input.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/descriptor_io.h"

namespace quendle::exporter {

namespace {

constexpr unsigned char kCtrlC = 3;
constexpr unsigned char kEscape = 0x1B;
constexpr char kReset[] = "\x1b[0m";

// State the signal handler reads: where to write, and the terminal to put
// back when a key wait has it raw.
volatile sig_atomic_t gOutFd = 1;
volatile sig_atomic_t gStyled = 0;
// -1 while no key wait has changed the terminal; gSaved must be filled before this is set.
volatile sig_atomic_t gRawFd = -1;
termios gSaved{};

void onInterrupt(int) {
    if (gRawFd >= 0) ::tcsetattr(gRawFd, TCSANOW, &gSaved);
    writeInterruptMark(gOutFd);
    if (gStyled != 0) platform::writeAll(gOutFd, {kReset, sizeof kReset - 1});
    ::_exit(kInterruptStatus);
}

int readByte(int fd, unsigned char& byte) {
    return static_cast<int>(platform::readSome(fd, &byte, 1));
}

ConsoleKey keyFor(int got, unsigned char byte) {
    if (got != 1) return ConsoleKey::NoMoreKeys;
    if (byte == kCtrlC) return ConsoleKey::Interrupt;
    if (byte == 'Q' || byte == 'q') return ConsoleKey::Quit;
    return ConsoleKey::Other;
}

// The rest of an escape sequence, as far as it has arrived.
void drainPending(int fd, termios raw) {
    // With both at 0 a read returns at once when nothing is waiting, which ends the loop below.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &raw) != 0) return;
    unsigned char rest[32];
    while (::read(fd, rest, sizeof rest) > 0) {
    }
}

ConsoleKey readTerminalKey(int fd) {
    termios raw = gSaved;
    // With ISIG off, Ctrl-C typed here arrives as byte 3 and not as a signal.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // Set before going raw and cleared only after the restore, so an interrupt at either edge
    // still puts the settings back.
    gRawFd = fd;
    unsigned char byte = 0;
    int got = ::tcsetattr(fd, TCSANOW, &raw) == 0 ? readByte(fd, byte) : -1;
    if (got == 1 && byte == kEscape) drainPending(fd, raw);
    ::tcsetattr(fd, TCSANOW, &gSaved);
    gRawFd = -1;
    return keyFor(got, byte);
}

}  // namespace

ConsoleKey readConsoleKey(int fd) {
    if (::tcgetattr(fd, &gSaved) == 0) return readTerminalKey(fd);
    unsigned char byte = 0;
    int got = readByte(fd, byte);
    return keyFor(got, byte);
}

void writeInterruptMark(int outFd) {
    static constexpr char kMark[] = "^C\r\n";
    platform::writeAll(outFd, {kMark, sizeof kMark - 1});
}

void installInterruptHandler(int outFd, bool styled) {
    gOutFd = outFd;
    gStyled = styled ? 1 : 0;
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
}

}  // namespace quendle::exporter
