// The paper a page printer lays printer output on, chosen by QUENDLE_PAPER.
#pragma once

#include <string_view>

namespace quendle::platform {

struct Paper {
    std::string_view name;
    double widthInches;
    double heightInches;
    // Lines at six to the inch from the top of one page to the top of the next.
    int linesPerPage;
    // Where column 1 lies from the left edge of the page.
    double leftMarginInches;
};

// QUENDLE_PAPER in any case: letter (the default, also for an empty value),
// a4, label (one 6-line label a page) or card (one 13-line rotary card a
// page). Throws Error, device unavailable, for any other name.
const Paper& paperFromEnvironment();

// The paper called `name` in any case; nullptr when there is none.
const Paper* paperNamed(std::string_view name);

}  // namespace quendle::platform
