// An emulated colour text adapter: four pages of 25 x 80 cells in one video
// memory, a drawing page and a page on view, current colours and a cursor.
// The operations mirror the statements the card manager is written in.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quendle::platform {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
inline constexpr int kPageCount = 4;
inline constexpr int kPageBytes = 4096;
inline constexpr int kRowBytes = 2 * kColumns;

struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 0x07;
    bool operator==(const Cell&) const = default;
};

// Attribute byte: background x 16 + foreground, each 0 to 15.
constexpr std::uint8_t attributeOf(int foreground, int background) {
    return static_cast<std::uint8_t>(((background & 15) << 4) | (foreground & 15));
}

// Told of the changes a terminal must act on at once rather than at the next
// redraw: the page on view changing, and a clear of the page on view.
class ScreenObserver {
public:
    virtual ~ScreenObserver() = default;
    virtual void viewPageChanged(int page) = 0;
    virtual void viewPageCleared(int page, std::uint8_t attribute) = 0;
    virtual void bell() = 0;
    // The page on view is to be seen now, before work that reads no key
    // (a message such as "SORTING RECORDS" shown while the work runs).
    virtual void present() {}
};

// What a page on view looks like: its cells and the cursor.
struct ScreenPicture {
    std::array<std::uint8_t, kRows * kRowBytes> cells{};
    int page = 0;
    int row = 1;
    int column = 1;
    bool cursorVisible = false;
    int cursorStart = 0;
    int cursorStop = 0;
    bool operator==(const ScreenPicture&) const = default;
};

class TextScreen {
public:
    TextScreen();

    // Video memory as on the adapter: page p at byte 4096 p, row r at
    // 160 (r - 1), column c at 2 (c - 1); each cell a character and an attribute.
    std::span<std::uint8_t> memory() { return memory_; }
    std::span<const std::uint8_t> memory() const { return memory_; }
    static constexpr std::size_t offsetOf(int page, int row, int column) {
        return static_cast<std::size_t>(kPageBytes * page + kRowBytes * (row - 1) +
                                        2 * (column - 1));
    }

    Cell cell(int page, int row, int column) const;
    // The characters of `length` cells from (row, column) on, for tests and rendering.
    std::string text(int page, int row, int column, int length) const;

    void setPages(int drawing, int view);
    int drawingPage() const { return drawingPage_; }
    int viewPage() const { return viewPage_; }

    // A background number is taken modulo 8, as the card manager's colour statement does.
    void setColor(int foreground, int background);
    std::uint8_t attribute() const { return attribute_; }

    // Rows 1 to 25, columns 1 to 80; anything else is an illegal function call.
    void locate(int row, int column);
    int cursorRow() const { return row_; }
    int cursorColumn() const { return column_; }
    void setCursorVisible(bool visible);
    bool cursorVisible() const { return cursorVisible_; }
    // Scan lines 0 (top) to 7 (bottom) of the character cell.
    void setCursorShape(int start, int stop);
    int cursorStart() const { return cursorStart_; }
    int cursorStop() const { return cursorStop_; }

    // Writes bytes at the cursor on the drawing page in the current colours;
    // the cursor moves right and on to the next row past column 80.
    void print(std::string_view bytes);
    // The cursor to column 1 of the next row; past row 24 rows 1 to 24 scroll up.
    void newLine();
    // Clears the drawing page in the current colours; cursor to row 1, column 1.
    void clear();
    // One cell written directly, without moving the cursor.
    void poke(int page, int row, int column, Cell cell);

    // Shows the page on view at once (see ScreenObserver::present).
    void present() {
        if (observer_) observer_->present();
    }
    // Sounds the bell (character 7 written to the screen on the PC).
    void bell();
    int bellCount() const { return bells_; }

    ScreenPicture picture() const;

    void setObserver(ScreenObserver* observer) { observer_ = observer; }
    // Grows on every change, so a front end can tell when to redraw.
    std::uint64_t revision() const { return revision_; }
    void touch() { ++revision_; }

private:
    void advance();
    void scrollUp();

    std::array<std::uint8_t, kPageCount * kPageBytes> memory_{};
    int drawingPage_ = 0;
    int viewPage_ = 0;
    std::uint8_t attribute_ = 0x07;
    int row_ = 1;
    int column_ = 1;
    bool cursorVisible_ = false;
    int cursorStart_ = 6;
    int cursorStop_ = 7;
    ScreenObserver* observer_ = nullptr;
    std::uint64_t revision_ = 0;
    int bells_ = 0;
};

}  // namespace quendle::platform
