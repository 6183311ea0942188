#include <iostream>
#include <string>
#include <vector>

#include "maint/split.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return quendle::maint::runDivarn(args, std::cin, std::cout, std::cerr);
}
