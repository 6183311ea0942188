/*
 * Entry point of trunsel: answers the information options itself and hands all other arguments to
 * runTrunsel, whose result becomes the exit status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "maint/pack.h"
#include "platform/os/program_info.h"

namespace {

constexpr std::string_view kHelp =
    "Usage: trunsel FILE...\n"
    "Packs each card file FILE: drops its deleted and empty cards and keeps the\n"
    "others, byte for byte and in order. A file that cannot be packed is left as\n"
    "it was and reported; the others are still packed.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when every file was packed, 1 when one was not, 255 when\n"
    "none was named. See trunsel(1).\n";

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Comes before any packing, so a request for help or the version ends the program with its own
    // status and no card file is touched.
    if (auto answered = quendle::platform::answerInfoRequest(args, "trunsel", kHelp)) {
        return *answered;
    }
    return quendle::maint::runTrunsel(args, std::cout, std::cerr);
}
