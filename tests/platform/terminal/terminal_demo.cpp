// A small program on the terminal front end, for the terminal tests. It draws
// text in several colours and the box pieces on page 2, shows it, and echoes
// every key it reads onto the page as "KEY n: code/scan". Ctrl-P stands for an
// outside program: page 0 on view, cleared in light cyan on blue, a line
// written, one key read there. Ctrl-Q puts page 0 back on view and ends.
// Ctrl-V hides the cursor or shows it again. Other ways out, with page 2 on
// view: Ctrl-E throws, Ctrl-T raises SIGTERM, Ctrl-A aborts.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>

#include "platform/terminal/terminal.h"

namespace {

using quendle::platform::Key;
using quendle::platform::Terminal;
using quendle::platform::TerminalError;
using quendle::platform::TextScreen;

constexpr int kFirstEchoRow = 12;
constexpr int kEchoRows = 12;

void put(TextScreen& screen, int row, int column, int foreground, int background,
         const std::string& bytes) {
    screen.locate(row, column);
    screen.setColor(foreground, background);
    screen.print(bytes);
}

std::string repeat(int byte, int count) {
    return std::string(static_cast<std::size_t>(count), static_cast<char>(byte));
}

void drawPage(TextScreen& screen) {
    screen.setPages(2, 0);
    screen.setColor(10, 1);
    screen.clear();
    put(screen, 1, 1, 10, 1, "\xDA" + repeat(196, 10) + "\xBF");
    put(screen, 2, 1, 10, 1, "\xB3");
    put(screen, 2, 2, 12, 1, "LIGHT RED ");
    put(screen, 2, 12, 10, 1, "\xB3");
    put(screen, 3, 1, 10, 1, "\xC0\xC1\xC3" + repeat(196, 8) + "\xD9");
    put(screen, 4, 1, 14, 1, "\xC9\xCD\xCD\xBB");
    put(screen, 5, 1, 14, 1, "\xBA\xB1\xB1\xBA");
    put(screen, 6, 1, 14, 1, "\xC8\xCD\xCD\xBC");
    put(screen, 7, 1, 11, 1, std::string("\x18\x19\x01\xFF|") + '\0' + "|");
    put(screen, 8, 1, 7, 0, "GREY ON BLACK");
    put(screen, 8, 15, 1, 7, "BLUE ON GREY");
    screen.poke(2, 8, 28, {'B', 0x9E});  // background 9: the blink bit
    put(screen, 9, 1, 15, 4, "\x81\x82 WHITE ON RED");
    put(screen, 11, 1, 1, 1, "HIDDEN");
    put(screen, 11, 10, 9, 2, "HIGHLIGHT");
    put(screen, 11, 22, 0, 2, "BLACK ON GREEN");
    put(screen, 25, 80, 13, 1, "Z");
    screen.locate(10, 5);
    screen.setCursorShape(0, 7);
    screen.setCursorVisible(true);
}

void echo(TextScreen& screen, int count, Key key) {
    std::string text = "KEY " + std::to_string(count) + ": " + std::to_string(key.code) + "/" +
                       std::to_string(key.scan);
    text.resize(30, ' ');
    put(screen, kFirstEchoRow + (count - 1) % kEchoRows, 1, 15, 1, text);
}

// What an outside program sees: page 0, the terminal's own screen, on view.
Key outsideProgram(TextScreen& screen, Terminal& terminal) {
    screen.setPages(0, 0);
    screen.setColor(11, 1);
    screen.clear();
    std::printf("OUTSIDE PROGRAM\r\n");
    std::fflush(stdout);
    Key key = terminal.wait();
    screen.setPages(2, 2);
    return key;
}

}  // namespace

int main() {
    TextScreen screen;
    try {
        Terminal terminal(screen);
        drawPage(screen);
        screen.setPages(2, 2);
        int count = 0;
        for (;;) {
            Key key = terminal.wait();
            if (key == Key::ctrl('Q')) break;
            if (key == Key::ctrl('P')) key = outsideProgram(screen, terminal);
            if (key == Key::ctrl('V')) screen.setCursorVisible(!screen.cursorVisible());
            if (key == Key::ctrl('E')) throw std::runtime_error("failure with page 2 on view");
            if (key == Key::ctrl('T')) std::raise(SIGTERM);
            if (key == Key::ctrl('A')) std::abort();
            echo(screen, ++count, key);
        }
        screen.setPages(2, 0);
    } catch (const std::exception& error) {
        std::cerr << "terminal_demo: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
