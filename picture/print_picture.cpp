// print_picture OUT.png: the first page of the printer output on standard
// input, on QUENDLE_PAPER, as a PNG picture (for the README).
#include <unistd.h>

#include <iostream>

#include "picture/page_picture.h"
#include "platform/os/error.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: print_picture OUT.png < printer-output\n";
        return 2;
    }
    try {
        quendle::picture::drawFirstPage(STDIN_FILENO, argv[1]);
    } catch (const quendle::platform::Error& e) {
        std::cerr << "print_picture: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
