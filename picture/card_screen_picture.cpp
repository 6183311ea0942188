// card_screen_picture: writes the card screen, as the card manager draws it
// on a sample card file, as an SVG picture to the file named, or to
// standard output.
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>

#include "picture/card_screen_sample.h"
#include "picture/screen_svg.h"

int main(int argc, char** argv) {
    using namespace quendle;
    try {
        platform::TextScreen screen;
        picture::drawSampleCardScreen(screen);
        std::string svg = picture::pageToSvg(screen, 2);
        if (argc < 2) return std::cout << svg << std::flush ? 0 : 1;
        std::ofstream out(argv[1], std::ios::binary);
        return out << svg << std::flush ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "card_screen_picture: %s\n", error.what());
        return 1;
    }
}
