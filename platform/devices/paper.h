// The paper a page printer lays printer output on: QUENDLE_PAPER, else the
// system's paper.
#pragma once

#include <string_view>

namespace quendle::platform {

struct Paper {
    std::string_view name;
    double widthInches;
    double heightInches;
    // Lines at six to the inch from the top of one page to the top of the next.
    int linesPerPage;
    // A sheet's printable area lies this far inside every edge: the printer's
    // grid (80 columns, every line, the letters on them) is drawn there,
    // centred, scaled down evenly as far as it must be to fit. Zero for labels
    // and cards: drawn at full size from the top edge, column 1 0.2 in from
    // the left.
    double marginInches;
};

// QUENDLE_PAPER in any case: letter, a4, label (one 6-line label a page) or
// card (one 13-line rotary card a page); throws Error, device unavailable,
// for any other name. Where it is unset or empty, the system's paper as
// libpaper finds it: PAPERSIZE, else the file named by PAPERCONF, else
// /etc/papersize; letter where none names a4 or letter.
const Paper& paperFromEnvironment();

// The paper called `name` in any case; nullptr when there is none.
const Paper* paperNamed(std::string_view name);

}  // namespace quendle::platform
