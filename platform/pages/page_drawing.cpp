#include "platform/pages/page_drawing.h"

#include <algorithm>

#include "platform/pages/print_fonts.h"
#include "platform/screen/cp437.h"

namespace quendle::platform {

namespace {

constexpr double kPointsPerInch = 72;
constexpr double kLinePitch = kPointsPerInch / kLinesPerInch;
constexpr double kPointsPerUnit = kPointsPerInch / kUnitsPerInch;
constexpr double kPicaAdvance = 12 * kPointsPerUnit;
constexpr double kCondensedAdvance = 7 * kPointsPerUnit;
constexpr int kCarriageColumns = 80;
// Where column 1 of a label or card lies from its left edge.
constexpr double kLabelIndent = 0.2;

// `face` scaled so that a character advances `advance` points on a line as
// tall as the face's own size at pica width.
cairo_scaled_font_t* scaledFont(cairo_font_face_t* face, double size, double advance) {
    cairo_matrix_t fontMatrix;
    cairo_matrix_init_scale(&fontMatrix, size * advance / kPicaAdvance, size);
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    // Glyphs advance by their design widths, not widths rounded to pixels.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_scaled_font_t* font = cairo_scaled_font_create(face, &fontMatrix, &identity, options);
    cairo_font_options_destroy(options);
    return font;
}

}  // namespace

PageDrawing::PageDrawing(cairo_t* context, const Paper& paper) : context_(context) {
    const PrintFaces& faces = printFaces();
    // The size at which one character is a pica wide.
    cairo_scaled_font_t* unit = scaledFont(faces.regular, 1, kPicaAdvance);
    cairo_text_extents_t letter;
    cairo_scaled_font_text_extents(unit, "M", &letter);
    cairo_font_extents_t height;
    cairo_scaled_font_extents(unit, &height);
    cairo_scaled_font_destroy(unit);
    double size = kPicaAdvance / letter.x_advance;
    // The face's ascent and descent share the line pitch; its letters reach
    // a little beyond, into the lines above and below.
    baseline_ = kLinePitch * height.ascent / (height.ascent + height.descent);
    double above = height.ascent * size - baseline_;
    double below = height.descent * size - (kLinePitch - baseline_);
    if (paper.marginInches > 0) {
        double margin = paper.marginInches * kPointsPerInch;
        double width = paper.widthInches * kPointsPerInch;
        double depth = paper.heightInches * kPointsPerInch;
        double gridWidth = kCarriageColumns * kPicaAdvance;
        double gridDepth = paper.linesPerPage * kLinePitch + above + below;
        scale_ =
            std::min({1.0, (width - 2 * margin) / gridWidth, (depth - 2 * margin) / gridDepth});
        left_ = (width - gridWidth * scale_) / 2;
        top_ = (depth - gridDepth * scale_) / 2 + above * scale_;
    } else {
        left_ = kLabelIndent * kPointsPerInch;
    }
    cairo_font_face_t* weights[2] = {faces.regular, faces.bold};
    for (int bold = 0; bold < 2; ++bold) {
        fonts_[bold][0] = scaledFont(weights[bold], size * scale_, kPicaAdvance);
        fonts_[bold][1] = scaledFont(weights[bold], size * scale_, kCondensedAdvance);
    }
}

PageDrawing::~PageDrawing() {
    for (auto& weight : fonts_) {
        for (cairo_scaled_font_t* font : weight) cairo_scaled_font_destroy(font);
    }
}

cairo_scaled_font_t* PageDrawing::fontFor(const PrintRun& run) const {
    return fonts_[run.bold ? 1 : 0][run.condensed ? 1 : 0];
}

void PageDrawing::draw(const PrintRun& run) {
    std::string utf8 = cp437ToUtf8(run.text);
    cairo_set_scaled_font(context_, fontFor(run));
    cairo_move_to(context_, left_ + scale_ * run.position * kPointsPerUnit,
                  top_ + scale_ * (run.line * kLinePitch + baseline_));
    cairo_show_text(context_, utf8.c_str());
}

}  // namespace quendle::platform
