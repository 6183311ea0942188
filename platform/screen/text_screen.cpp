/*
 * Keeps character and attribute pairs for several pages in one array, and writes through a single
 * cursor and colour shared by all pages. Printing stores a cell, then advances the cursor, which
 * may wrap and scroll the drawing page. Changes to cells, cursor or pages raise the revision,
 * which a front end can compare before taking a new picture; an observer, if set, hears at once of
 * view changes, clears and bells.
 */
#include "platform/screen/text_screen.h"

#include <algorithm>

#include "platform/os/error.h"

namespace quendle::platform {

namespace {

void checkPage(int page) {
    if (page < 0 || page >= kPageCount) throw Error(code::kIllegalFunctionCall, "no such page");
}

}  // namespace

TextScreen::TextScreen() {
    for (std::size_t i = 0; i < memory_.size(); i += 2) {
        memory_[i] = ' ';
        memory_[i + 1] = 0x07;
    }
}

// The offset is not range-checked, so callers pass a valid page and 1-based position: page 1, row
// 2, column 3 gives 4096 + 160 + 4 = 4260.
Cell TextScreen::cell(int page, int row, int column) const {
    auto at = offsetOf(page, row, column);
    return {memory_[at], memory_[at + 1]};
}

std::string TextScreen::text(int page, int row, int column, int length) const {
    std::string out;
    for (int i = 0; i < length && column + i <= kColumns; ++i) {
        out += static_cast<char>(cell(page, row, column + i).ch);
    }
    return out;
}

ScreenPicture TextScreen::picture() const {
    ScreenPicture shown;
    auto page = memory_.begin() + kPageBytes * viewPage_;
    // Copies the 4000 bytes of 25 rows; the other 96 of the page's 4096 are never shown.
    std::copy(page, page + shown.cells.size(), shown.cells.begin());
    shown.page = viewPage_;
    shown.row = row_;
    shown.column = column_;
    shown.cursorVisible = cursorVisible_;
    shown.cursorStart = cursorStart_;
    shown.cursorStop = cursorStop_;
    return shown;
}

void TextScreen::setPages(int drawing, int view) {
    // Both pages are checked before either is stored, so a bad number changes nothing.
    checkPage(drawing);
    checkPage(view);
    drawingPage_ = drawing;
    ++revision_;
    if (view != viewPage_) {
        viewPage_ = view;
        if (observer_) observer_->viewPageChanged(view);
    }
}

void TextScreen::setColor(int foreground, int background) {
    if (foreground < 0 || foreground > 15 || background < 0) {
        throw Error(code::kIllegalFunctionCall, "colour out of range");
    }
    // Background 9 becomes 1, so with foreground 7 the attribute is 0x17.
    attribute_ = attributeOf(foreground, background % 8);
}

void TextScreen::locate(int row, int column) {
    if (row < 1 || row > kRows || column < 1 || column > kColumns) {
        throw Error(code::kIllegalFunctionCall, "cursor position outside the screen");
    }
    row_ = row;
    column_ = column;
    ++revision_;
}

void TextScreen::setCursorVisible(bool visible) {
    cursorVisible_ = visible;
    ++revision_;
}

void TextScreen::setCursorShape(int start, int stop) {
    if (start < 0 || start > 31 || stop < 0 || stop > 31) {
        throw Error(code::kIllegalFunctionCall, "cursor shape out of range");
    }
    cursorStart_ = start;
    cursorStop_ = stop;
    ++revision_;
}

void TextScreen::print(std::string_view bytes) {
    for (char c : bytes) {
        auto at = offsetOf(drawingPage_, row_, column_);
        memory_[at] = static_cast<std::uint8_t>(c);
        memory_[at + 1] = attribute_;
        advance();
    }
    ++revision_;
}

void TextScreen::advance() {
    if (column_ < kColumns) {
        ++column_;
    } else {
        newLine();
    }
}

void TextScreen::newLine() {
    column_ = 1;
    // Row 25 stays out of scrolling: a cursor placed there only returns to column 1, and longer
    // text overwrites that row.
    if (row_ < kRows - 1) {
        ++row_;
    } else if (row_ == kRows - 1) {
        scrollUp();
    }
    ++revision_;
}

void TextScreen::scrollUp() {
    auto page = memory_.begin() + kPageBytes * drawingPage_;
    // Rows 2 to 24 move up one; the forward copy is sound on this overlap because the destination
    // starts first.
    std::copy(page + kRowBytes, page + kRowBytes * (kRows - 1), page);
    auto lastRow = page + kRowBytes * (kRows - 2);
    for (int i = 0; i < kRowBytes; i += 2) {
        lastRow[i] = ' ';
        lastRow[i + 1] = attribute_;
    }
}

void TextScreen::clear() {
    auto page = memory_.begin() + kPageBytes * drawingPage_;
    for (int i = 0; i < kRows * kRowBytes; i += 2) {
        page[i] = ' ';
        page[i + 1] = attribute_;
    }
    row_ = 1;
    column_ = 1;
    ++revision_;
    // Runs last, so the observer finds the cells blank and the cursor home.
    if (observer_ && drawingPage_ == viewPage_) {
        observer_->viewPageCleared(drawingPage_, attribute_);
    }
}

void TextScreen::bell() {
    ++bells_;
    if (observer_) observer_->bell();
}

void TextScreen::poke(int page, int row, int column, Cell c) {
    auto at = offsetOf(page, row, column);
    memory_[at] = c.ch;
    memory_[at + 1] = c.attr;
    ++revision_;
}

}  // namespace quendle::platform
