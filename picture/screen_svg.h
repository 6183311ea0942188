// A page of the emulated text screen as an SVG picture: each cell drawn in
// the PC's own colours, its character shown as the PC showed it.
#pragma once

#include <string>

#include "platform/screen/text_screen.h"

namespace quendle::picture {

// Cells are 9 x 16 pixels, as on the PC's colour adapter. A cell whose
// foreground equals its background is drawn blank, as the PC showed it.
std::string pageToSvg(const platform::TextScreen& screen, int page);

}  // namespace quendle::picture
