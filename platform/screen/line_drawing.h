// The PC's box pieces, shades and arrows as a terminal's own line-drawing
// characters (its alternate character set), for a terminal whose character
// set has none of them.
#pragma once

#include <cstdint>

namespace quendle::platform {

// The VT100 letter by which terminfo's acsc names the line-drawing character
// for a CP437 glyph ('q' the horizontal line, 'l' the upper left corner...),
// or 0 for a glyph without one. Double and mixed lines become the single line
// of the same shape.
char vt100LineDrawing(std::uint8_t cp437);

}  // namespace quendle::platform
