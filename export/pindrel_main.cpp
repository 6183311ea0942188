/*
 * Entry point of the rotary card printer. Information requests are answered first and end the run
 * with their own status; otherwise runFrame does the work with kPindrel and its result becomes the
 * exit status.
 */
#include <string>
#include <vector>

#include "export/programs.h"
#include "platform/os/program_info.h"

namespace {

// The literals join into one string, so each line carries its own line feed.
constexpr std::string_view kHelp =
    "Usage: pindrel SOURCE\n"
    "Prints the card file SOURCE on rotary-index cards on the printer (LPT1),\n"
    "13 lines per card, after a header card.\n"
    "The printer is QUENDLE_LPT1 when set, else /dev/lp0.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when done, else the run-time error number. See pindrel(1).\n";

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (auto answered = quendle::platform::answerInfoRequest(args, "pindrel", kHelp)) {
        return *answered;
    }
    return quendle::exporter::runFrame(quendle::exporter::kPindrel, argc, argv);
}
