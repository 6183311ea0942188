// Outside commands: the interactive shell (Alt-E), and the routine that runs
// any outside command and then rebuilds what it may have changed: the list of
// card files and the card screen.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "manager/session/flow.h"
#include "manager/session/session.h"

namespace quendle::manager {

enum class CommandForm {
    Full,   // the terminal's own screen (page 0) is cleared in 11 on 1 first
    Short,  // page 0 is left as it is
};

// What runs for a command line: the program named before its first blank,
// with the rest of the line after that blank as its one argument. A card file
// name is thus passed whole, as a name, whatever it holds.
struct CommandLine {
    std::string program;  // empty: the interactive shell
    std::vector<std::string> args;
};

CommandLine parseCommandLine(std::string_view line);

// Runs shellCommand (empty: $SHELL, else /bin/sh) and waits, with the
// terminal's own screen (page 0) on view, so that the program has the
// terminal in its normal modes; then lists the card files again, redraws the
// card frame with the help panel and the file list as they were, reads card
// currentCard again and shows it on page 2. The card file's lock is let go
// while the program runs (it may be trunsel on the card file) and taken
// again afterwards, from the file that bears the name then.
// Throws platform::Error when no process can be started, with the card
// screen put back on view so that the report is seen.
void runOutsideCommand(Session& session, CommandForm form);

// Draws the card frame on the drawing page so that the help panel and the
// file list keep their states.
void redrawCardFrameKeepingPanels(Session& session);

// Alt-E.
Flow shellToDos(Session& session);

}  // namespace quendle::manager
