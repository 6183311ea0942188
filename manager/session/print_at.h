// Text at a place of the drawing page, in the current colours.
#pragma once

#include <string_view>

#include "platform/screen/text_screen.h"

namespace quendle::manager {

inline void printAt(platform::TextScreen& screen, int row, int column, std::string_view text) {
    screen.locate(row, column);
    screen.print(text);
}

}  // namespace quendle::manager
