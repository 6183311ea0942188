#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "interchange/cardport.h"
#include "platform/os/terminal_lines.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (::isatty(STDERR_FILENO) != 1) {
        return quendle::interchange::runCardport(args, STDOUT_FILENO, std::cerr);
    }
    // The reports name files and cards from elsewhere: on a terminal they
    // show without control characters.
    quendle::platform::TerminalLines lines(STDERR_FILENO);
    std::ostream err(&lines);
    return quendle::interchange::runCardport(args, STDOUT_FILENO, err);
}
