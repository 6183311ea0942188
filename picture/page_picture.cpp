/*
 * Turns a stream of printer bytes into a PNG of one chosen page. drawPage feeds blocks to a
 * PrintLayout, which reports to the PagePicture as its sink; only runs on the wanted page reach
 * the drawing. writePng comes last, after the layout has finished, because it drops the scale that
 * the drawing relies on.
 */
#include "picture/page_picture.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <string>

#include "platform/os/descriptor_io.h"
#include "platform/os/error.h"

namespace quendle::picture {

using platform::Error;
using platform::PrintLayout;
namespace code = platform::code;

namespace {

constexpr double kPointsPerInch = 72;
constexpr int kDotsPerInch = 150;

// Rounds to the nearest dot: A4 at 150 dots an inch is 1240.16 wide and becomes 1240.
int dots(double inches, int dotsPerInch) {
    return static_cast<int>(std::lround(inches * dotsPerInch));
}

}  // namespace

PagePicture::PagePicture(const platform::Paper& paper, int dotsPerInch, int page)
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, dots(paper.widthInches, dotsPerInch),
                                          dots(paper.heightInches, dotsPerInch))),
      context_(cairo_create(surface_)),
      page_(page) {
    cairo_set_source_rgb(context_, 1, 1, 1);
    cairo_paint(context_);
    cairo_set_source_rgb(context_, 0, 0, 0);
    // From here on units are points: 150 / 72 scales letter's 612 points to 1275 dots.
    cairo_scale(context_, dotsPerInch / kPointsPerInch, dotsPerInch / kPointsPerInch);
    // The destructor does not run when a constructor throws, so the cairo handles are released
    // here.
    try {
        drawing_ = std::make_unique<platform::PageDrawing>(context_, paper);
    } catch (...) {
        cairo_destroy(context_);
        cairo_surface_destroy(surface_);
        throw;
    }
}

PagePicture::~PagePicture() {
    drawing_.reset();
    cairo_destroy(context_);
    cairo_surface_destroy(surface_);
}

void PagePicture::run(const platform::PrintRun& run) {
    // pagesEnded_ counts finished pages, so page 1 is drawn while it is still 0.
    if (pagesEnded_ + 1 == page_) drawing_->draw(run);
}

void PagePicture::writePng(const std::filesystem::path& file) {
    // Back to whole dots; the half-dot offset below centres the line on the outermost pixels.
    cairo_identity_matrix(context_);
    cairo_set_source_rgb(context_, 0.6, 0.6, 0.6);
    cairo_set_line_width(context_, 1);
    cairo_rectangle(context_, 0.5, 0.5, cairo_image_surface_get_width(surface_) - 1,
                    cairo_image_surface_get_height(surface_) - 1);
    cairo_stroke(context_);
    cairo_surface_flush(surface_);
    cairo_status_t status = cairo_surface_write_to_png(surface_, file.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        throw Error(code::kDeviceIoError, file.string() + ": " + cairo_status_to_string(status));
    }
}

void drawPage(int input, const std::filesystem::path& png, int page) {
    const platform::Paper& paper = platform::paperFromEnvironment();
    PagePicture picture(paper, kDotsPerInch, page);
    PrintLayout layout(paper.linesPerPage, picture);
    char block[1 << 16];
    ssize_t n;
    while ((n = platform::readSome(input, block, sizeof block)) != 0) {
        if (n < 0) platform::throwErrno("standard input");
        layout.feed({block, static_cast<std::size_t>(n)});
    }
    layout.finish();
    picture.writePng(png);
}

}  // namespace quendle::picture
