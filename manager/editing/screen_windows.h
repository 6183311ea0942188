// Screen windows: a rectangle of the page on view copied into a region buffer
// and back, and windows composed in a region buffer from coloured text. They
// work on the video memory byte for byte, below the rest of the screen output.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/screen/text_screen.h"

namespace quendle::manager {

// The cells of a rectangle, row after row, each cell a character and an
// attribute byte, with no gap between rows. Its first byte is set to 0 when
// a save or restore did not take place, as a mark for the caller.
using RegionBuffer = std::vector<std::uint8_t>;

// Rows 1 to 25 and columns 1 to 80, inclusive. Nothing is copied unless the
// rectangle lies on the screen, top <= bottom, left <= right, and the buffer
// holds 2 x width x height bytes.
void saveRegion(const platform::TextScreen& screen, int top, int left, int bottom, int right,
                std::span<std::uint8_t> buffer);
void restoreRegion(platform::TextScreen& screen, int top, int left, int bottom, int right,
                   std::span<std::uint8_t> buffer);

// Writes `text` into `image` from byte `offset` on, each character followed by
// the attribute background x 16 + foreground. Writes nothing unless the text
// fits and both colours are 0 to 15.
void textToImage(std::span<std::uint8_t> image, std::string_view text, int foreground,
                 int background, int offset);

}  // namespace quendle::manager
