// A page of printer output as a picture: laid out and drawn as the PDF
// printer draws it, on white paper, written as PNG.
#pragma once

#include <cairo.h>

#include <filesystem>
#include <memory>

#include "platform/devices/paper.h"
#include "platform/pages/page_drawing.h"
#include "platform/pages/print_layout.h"

namespace quendle::picture {

// Reads printer output from `input` to its end and writes its page `page`
// (from 1), on the printer's paper, to `png`; a blank page where the output
// has fewer. Throws Error.
void drawPage(int input, const std::filesystem::path& png, int page);

class PagePicture : public platform::PageSink {
public:
    // Throws Error, device unavailable, when no print face is installed.
    PagePicture(const platform::Paper& paper, int dotsPerInch, int page);
    ~PagePicture() override;
    PagePicture(const PagePicture&) = delete;
    PagePicture& operator=(const PagePicture&) = delete;

    void run(const platform::PrintRun& run) override;
    void endPage() override { ++pagesEnded_; }
    // Edges the page in grey, so that white paper shows on a white ground,
    // and writes it. Throws Error, device I/O error, when it cannot.
    void writePng(const std::filesystem::path& file);

private:
    cairo_surface_t* surface_;
    cairo_t* context_;
    std::unique_ptr<platform::PageDrawing> drawing_;
    int page_;
    int pagesEnded_ = 0;
};

}  // namespace quendle::picture
