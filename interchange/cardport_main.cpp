#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "interchange/cardport.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return quendle::interchange::runCardport(args, STDOUT_FILENO, std::cerr);
}
