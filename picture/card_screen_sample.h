// The card screen as a newcomer first sees it: a small card file of sample
// cards, opened by the card manager at a fixed date and time, in a
// directory of its own that is removed afterwards.
#pragma once

#include "platform/screen/text_screen.h"

namespace quendle::picture {

// Draws the card screen into `screen` (page 2). Throws on failure.
void drawSampleCardScreen(platform::TextScreen& screen);

}  // namespace quendle::picture
