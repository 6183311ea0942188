// The monospaced faces a page printer draws with: the first installed font
// that fontconfig offers for "DejaVu Sans Mono, monospace" and that has a
// glyph for every printable CP437 character, in its regular and bold weights.
#pragma once

#include <cairo.h>

#include <string>

namespace quendle::platform {

struct PrintFaces {
    cairo_font_face_t* regular;
    cairo_font_face_t* bold;
    std::string family;
};

// Looked up once and kept for the life of the process. Throws Error, device
// unavailable, when no such font is installed.
const PrintFaces& printFaces();

}  // namespace quendle::platform
