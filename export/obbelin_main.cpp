/*
 * Entry point of the label printer. A status from answerInfoRequest ends the run at once, so
 * asking for help or version does not reach the frame or the printer; any other command line goes
 * to runFrame with kObbelin.
 */
#include <string>
#include <vector>

#include "export/programs.h"
#include "platform/os/program_info.h"

namespace {

constexpr std::string_view kHelp =
    "Usage: obbelin SOURCE\n"
    "Prints the addresses of the card file SOURCE on one-across mailing labels\n"
    "(3.5 by 15/16 inch) on the printer (LPT1), 6 lines per label, after a\n"
    "header label.\n"
    "The printer is QUENDLE_LPT1 when set, else /dev/lp0.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when done, else the run-time error number. See obbelin(1).\n";

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // The answer tests true when the request was dealt with, and the value inside it is then the
    // exit status.
    if (auto answered = quendle::platform::answerInfoRequest(args, "obbelin", kHelp)) {
        return *answered;
    }
    return quendle::exporter::runFrame(quendle::exporter::kObbelin, argc, argv);
}
