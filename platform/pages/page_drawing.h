// Draws laid-out printer runs on a cairo surface the size of the paper, in
// points from its top left corner, with the print faces, as the paper
// places and scales the printer's grid.
#pragma once

#include <cairo.h>

#include "platform/devices/paper.h"
#include "platform/pages/print_layout.h"

namespace quendle::platform {

class PageDrawing {
public:
    // Throws Error as printFaces() does.
    PageDrawing(cairo_t* context, const Paper& paper);
    ~PageDrawing();
    PageDrawing(const PageDrawing&) = delete;
    PageDrawing& operator=(const PageDrawing&) = delete;

    void draw(const PrintRun& run);

private:
    cairo_scaled_font_t* fontFor(const PrintRun& run) const;

    cairo_t* context_;
    // Where column 1 and line 1's top lie, and how much smaller than life the
    // grid is drawn.
    double left_;
    double top_ = 0;
    double scale_ = 1;
    double baseline_;
    // Regular, bold; each at pica and condensed width.
    cairo_scaled_font_t* fonts_[2][2];
};

}  // namespace quendle::platform
