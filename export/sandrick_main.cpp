/*
 * Entry point of the delimited ASCII converter. It hands the arguments to answerInfoRequest and
 * returns its status if there is one; if not, the frame converts the source with kSandrick and
 * supplies the exit status.
 */
#include <string>
#include <vector>

#include "export/programs.h"
#include "platform/os/program_info.h"

namespace {

constexpr std::string_view kHelp =
    "Usage: sandrick SOURCE [DESTINATION]\n"
    "Writes the card file SOURCE as delimited ASCII to DESTINATION, a file or a\n"
    "device (CON, LPT1, PRN, COM1, COM2, NUL): one line per card, seven fields in\n"
    "double quotes, separated by commas. Without DESTINATION the lines are shown\n"
    "one at a time on the screen; Q ends the showing.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when done, else the run-time error number. See sandrick(1).\n";

}  // namespace

int main(int argc, char** argv) {
    // A copy of the arguments without the program name; argv itself stays as it was for runFrame.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (auto answered = quendle::platform::answerInfoRequest(args, "sandrick", kHelp)) {
        return *answered;
    }
    return quendle::exporter::runFrame(quendle::exporter::kSandrick, argc, argv);
}
