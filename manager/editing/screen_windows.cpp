/*
 * Copies character cells between the video memory of the page on view and a caller's buffer, and
 * composes coloured text in such a buffer. Saving and restoring share one check, made before any
 * cell moves, so they accept the same rectangles. Both copy row by row, since rows are packed in
 * the buffer but a narrow rectangle's rows lie apart in the video memory.
 */
#include "manager/editing/screen_windows.h"

#include <algorithm>
#include <cstddef>

namespace quendle::manager {

namespace {

using platform::kColumns;
using platform::kRows;
using platform::TextScreen;

struct Rectangle {
    int top;
    int left;
    int bottom;
    int right;

    std::size_t width() const { return static_cast<std::size_t>(right - left + 1); }
    std::size_t height() const { return static_cast<std::size_t>(bottom - top + 1); }
    std::size_t rowBytes() const { return 2 * width(); }
};

// A rectangle 10 wide and 3 high needs 2 x 10 x 3 = 60 bytes. The order of the edges is tested
// before the size, because a reversed pair would wrap to a huge unsigned width or height.
bool fits(const Rectangle& r, std::span<const std::uint8_t> buffer) {
    bool onScreen = r.top >= 1 && r.bottom <= kRows && r.left >= 1 && r.right <= kColumns;
    return onScreen && r.top <= r.bottom && r.left <= r.right &&
           r.rowBytes() * r.height() <= buffer.size();
}

void markNotCopied(std::span<std::uint8_t> buffer) {
    if (!buffer.empty()) buffer[0] = 0;
}

// Where row i of the rectangle begins in the video memory.
std::size_t rowStart(const TextScreen& screen, const Rectangle& r, std::size_t i) {
    return TextScreen::offsetOf(screen.viewPage(), r.top + static_cast<int>(i), r.left);
}

}  // namespace

void saveRegion(const TextScreen& screen, int top, int left, int bottom, int right,
                std::span<std::uint8_t> buffer) {
    markNotCopied(buffer);
    Rectangle r{top, left, bottom, right};
    if (!fits(r, buffer)) return;
    auto memory = screen.memory();
    for (std::size_t i = 0; i < r.height(); ++i) {
        auto from = memory.subspan(rowStart(screen, r, i), r.rowBytes());
        std::copy(from.begin(), from.end(), buffer.begin() + i * r.rowBytes());
    }
}

void restoreRegion(TextScreen& screen, int top, int left, int bottom, int right,
                   std::span<std::uint8_t> buffer) {
    Rectangle r{top, left, bottom, right};
    if (!fits(r, buffer)) {
        // Marked only on refusal, unlike in a save: here the buffer is the source, and a mark set
        // beforehand would wipe the first character to be restored.
        markNotCopied(buffer);
        return;
    }
    auto memory = screen.memory();
    for (std::size_t i = 0; i < r.height(); ++i) {
        auto from = buffer.subspan(i * r.rowBytes(), r.rowBytes());
        std::copy(from.begin(), from.end(), memory.begin() + rowStart(screen, r, i));
    }
    // The memory was written behind the screen's back: tell the front end.
    screen.touch();
}

void textToImage(std::span<std::uint8_t> image, std::string_view text, int foreground,
                 int background, int offset) {
    bool coloursValid = foreground >= 0 && foreground <= 15 && background >= 0 && background <= 15;
    if (!coloursValid || offset < 0) return;
    auto start = static_cast<std::size_t>(offset);
    if (start + 2 * text.size() > image.size()) return;
    std::uint8_t attribute = platform::attributeOf(foreground, background);
    // In a window 20 cells wide, text for row 2, column 3, both counted from 0, starts at offset 2
    // x (2 x 20 + 3) = 86.
    for (std::size_t i = 0; i < text.size(); ++i) {
        image[start + 2 * i] = static_cast<std::uint8_t>(text[i]);
        image[start + 2 * i + 1] = attribute;
    }
}

}  // namespace quendle::manager
