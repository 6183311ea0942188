// The README's printing pictures are what the PDF printer's drawing makes
// of the programs' output today.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace quendle::test {
namespace {

// The pixels of a PNG file, row by row; empty when it cannot be read.
std::string pixelsOf(const std::filesystem::path& png) {
    cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
    std::string pixels;
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
        int height = cairo_image_surface_get_height(image);
        int stride = cairo_image_surface_get_stride(image);
        const unsigned char* data = cairo_image_surface_get_data(image);
        pixels = std::to_string(cairo_image_surface_get_width(image)) + "x" +
                 std::to_string(height) + ":";
        pixels.append(reinterpret_cast<const char*>(data),
                      static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
    }
    cairo_surface_destroy(image);
    return pixels;
}

TEST(PrintPictures, TheCommittedPicturesAreWhatIsPrintedToday) {
    TempDir dir;
    ProgramRun run;
    run.args = {QUENDLE_PRINT_PICTURES, QUENDLE_BIN_DIR, QUENDLE_PRINT_PICTURE_TOOL,
                dir.path().string()};
    ProgramResult drawn = runTool(run);
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    for (const char* name : {"labels.png", "card.png"}) {
        std::string fresh = pixelsOf(dir / name);
        ASSERT_FALSE(fresh.empty()) << name;
        EXPECT_TRUE(fresh == pixelsOf(std::filesystem::path(QUENDLE_DOC_DIR) / name))
            << "doc/" << name << " is out of date: run cmake --build BUILD --target print_pictures";
    }
}

}  // namespace
}  // namespace quendle::test
