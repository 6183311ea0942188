/*
 * Entry point of the text report converter. It first lets answerInfoRequest look at the arguments,
 * and if that yields a status the run ends with it before any card file is opened; otherwise the
 * frame runs with kLorvent.
 */
#include <string>
#include <vector>

#include "export/programs.h"
#include "platform/os/program_info.h"

namespace {

constexpr std::string_view kHelp =
    "Usage: lorvent SOURCE [DESTINATION]\n"
    "Writes the card file SOURCE as a readable text report to DESTINATION, a\n"
    "file or a device (CON, LPT1, PRN, COM1, COM2, NUL). Without DESTINATION the\n"
    "cards are shown one at a time on the screen; Q ends the showing.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when done, else the run-time error number. See lorvent(1).\n";

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (auto answered = quendle::platform::answerInfoRequest(args, "lorvent", kHelp)) {
        return *answered;
    }
    // The frame gets the untouched argc and argv, program name included, while args starts after
    // the name.
    return quendle::exporter::runFrame(quendle::exporter::kLorvent, argc, argv);
}
