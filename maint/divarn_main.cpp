/*
 * Hands the command line and the standard streams to runDivarn, unless the arguments ask for
 * information, which is answered first and gives the exit status.
 */
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "maint/split.h"
#include "platform/os/program_info.h"

namespace {

constexpr std::string_view kHelp =
    "Usage: divarn SOURCE TARGET1 TARGET2 SPLIT\n"
    "       divarn\n"
    "Splits the card file SOURCE in two at the name SPLIT: the cards before it\n"
    "go to the new file TARGET1, the rest to the new file TARGET2. Deleted and\n"
    "empty cards are dropped; SOURCE is not changed. Without arguments the four\n"
    "names are asked for.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when the split is done, 255 otherwise. See divarn(1).\n";

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (auto answered = quendle::platform::answerInfoRequest(args, "divarn", kHelp)) {
        return *answered;
    }
    // Standard output is the stream tested because the summary goes there: card names are
    // converted for a terminal, but keep their bytes in a file or pipe.
    return quendle::maint::runDivarn(args, std::cin, std::cout, std::cerr,
                                     ::isatty(STDOUT_FILENO) == 1);
}
