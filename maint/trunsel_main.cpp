#include <iostream>
#include <string>
#include <vector>

#include "maint/pack.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return quendle::maint::runTrunsel(args, std::cout, std::cerr);
}
