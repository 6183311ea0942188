// print_picture OUT.png PAGE: page PAGE (from 1) of the printer output on
// standard input, on the printer's paper, as a PNG picture (for the README).
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "picture/page_picture.h"
#include "platform/os/error.h"

int main(int argc, char** argv) {
    int page = argc == 3 ? std::atoi(argv[2]) : 0;
    if (page < 1) {
        std::cerr << "usage: print_picture OUT.png PAGE < printer-output\n";
        return 2;
    }
    try {
        quendle::picture::drawPage(STDIN_FILENO, argv[1], page);
    } catch (const quendle::platform::Error& e) {
        std::cerr << "print_picture: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
