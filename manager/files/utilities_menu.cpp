#include "manager/files/utilities_menu.h"

#include <array>
#include <string>
#include <string_view>

#include "manager/editing/screen_windows.h"
#include "platform/screen/palette.h"

namespace quendle::manager {

namespace {

// The box: rows 15 to 22, columns 43 to 61 of the card screen.
constexpr int kTop = 15;
constexpr int kLeft = 43;
constexpr int kBottom = 22;
constexpr int kRight = 61;
constexpr int kWidth = kRight - kLeft + 1;
constexpr int kRowBytes = 2 * kWidth;
// Room for the region, as the screen windows' buffers are made.
constexpr std::size_t kBufferBytes = 354;

// The double-line frame pieces of the character set.
constexpr char kTopLeft = '\xC9';
constexpr char kHorizontal = '\xCD';
constexpr char kTopRight = '\xBB';
constexpr char kVertical = '\xBA';
constexpr char kBottomLeft = '\xC8';
constexpr char kBottomRight = '\xBC';

constexpr std::string_view kTitle = "< Utilities >";
constexpr int kTitleCell = 4;
constexpr std::array<std::string_view, 6> kLines{
    " Ctrl-           ", " A = Skerrow     ", " D = Delete Card ",
    " E = Export Card ", " I = Import Card ", " O = Oper. Parms ",
};

// Byte offset of `cell` (from 1) of box row `row` (from 1) in the image.
constexpr int imageOffset(int row, int cell) {
    return (row - 1) * kRowBytes + 2 * (cell - 1);
}

std::string frameRow(char left, char middle, char right) {
    return left + std::string(kWidth - 2, middle) + right;
}

// The box as character and colour bytes: the frame, the title over it, then
// the six lines inside.
RegionBuffer boxImage() {
    RegionBuffer image(kBufferBytes, ' ');
    std::string frame = frameRow(kTopLeft, kHorizontal, kTopRight);
    for (int row = 2; row < kBottom - kTop + 1; ++row) frame += frameRow(kVertical, ' ', kVertical);
    frame += frameRow(kBottomLeft, kHorizontal, kBottomRight);
    textToImage(image, frame, palette::kWhite, palette::kBlue, 0);
    textToImage(image, kTitle, palette::kWhite, palette::kRed, imageOffset(1, kTitleCell));
    for (std::size_t i = 0; i < kLines.size(); ++i) {
        textToImage(image, kLines[i], palette::kWhite, palette::kBlue,
                    imageOffset(static_cast<int>(i) + 2, 2));
    }
    return image;
}

}  // namespace

Flow utilitiesMenu(Session& session) {
    auto& screen = session.screen;
    RegionBuffer saved(kBufferBytes, ' ');
    RegionBuffer image = boxImage();
    saveRegion(screen, kTop, kLeft, kBottom, kRight, saved);
    restoreRegion(screen, kTop, kLeft, kBottom, kRight, image);
    session.state.currentKey = session.keyboard.wait();
    restoreRegion(screen, kTop, kLeft, kBottom, kRight, saved);
    screen.setCursorVisible(false);
    return Flow::Returns;
}

}  // namespace quendle::manager
