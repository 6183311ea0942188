// quendle: the full-screen card manager.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "manager/devices/reference_screens.h"
#include "manager/files/card_directory.h"
#include "manager/main_loop.h"
#include "manager/session/session.h"
#include "manager/start_up.h"
#include "platform/os/clock.h"
#include "platform/os/program_info.h"
#include "platform/os/user_notes.h"
#include "platform/screen/text_screen.h"
#include "platform/terminal/terminal.h"

namespace {

constexpr std::string_view kHelp =
    "Usage: quendle [DIRECTORY]\n"
    "The full-screen card manager: browse, add, modify, delete, find, sort, print\n"
    "and dial the cards of a name-and-address card file (*.DAT) on an 80 x 25\n"
    "colour text screen. It works in DIRECTORY, else in the current directory,\n"
    "and opens the card file named in QUIL.PRM there (QUIL.DAT by default).\n"
    "Alt-H shows or hides the list of keys; Alt-X quits.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 after Alt-X, 1 when it cannot start. See quendle(1).\n";

}  // namespace

int main(int argc, char** argv) {
    using namespace quendle;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (auto answered = platform::answerInfoRequest(args, "quendle", kHelp)) return *answered;
    if (auto refused = manager::enterCardDirectory(args, std::cerr)) return *refused;
    try {
        // Made first, so its lines come once the terminal is restored.
        platform::UserNotesHold notes;
        platform::TextScreen screen;
        platform::Terminal terminal(screen);
        // The reference tables use every row above the bottom one; on 24 rows
        // they keep their top rows and give up the bottom one.
        terminal.leaveOutBottomRow(manager::kAreaCodePage);
        terminal.leaveOutBottomRow(manager::kStateIndexPage);
        platform::SystemClock clock;
        manager::Session session(screen, terminal, clock);
        manager::startUp(session);
        manager::runMainLoop(session);
    } catch (const std::exception& error) {
        // The terminal is restored by now, so the message is seen.
        std::fprintf(stderr, "quendle: %s\n", error.what());
        return 1;
    }
    return 0;
}
