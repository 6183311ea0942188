/*
 * Parses a screen capture into rows of cells once, in the constructor, so that lookups only index.
 * Escapes change a running pen, and each character is stored with a copy of that pen. The pen
 * carries over line ends, so a colour set on one row still holds on the next.
 */
#include "tests/support/screen_grid.h"

namespace quendle::test {

namespace {

void applySgr(Shown& pen, const std::string& params) {
    std::vector<int> numbers;
    std::size_t start = 0;
    // Using <= lets an empty field count as 0: "" gives {0}, a reset, and "1;" gives {1, 0}.
    while (start <= params.size()) {
        auto end = params.find(';', start);
        if (end == std::string::npos) end = params.size();
        numbers.push_back(end > start ? std::stoi(params.substr(start, end - start)) : 0);
        start = end + 1;
    }
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        int n = numbers[i];
        if (n == 0) pen = Shown{};
        if (n == 1) pen.bold = true;
        if (n == 22) pen.bold = false;
        if (n == 7) pen.reverse = true;
        if (n == 27) pen.reverse = false;
        if (n >= 30 && n <= 37) pen.fg = n - 30;
        if (n >= 40 && n <= 47) pen.bg = n - 40;
        if (n >= 90 && n <= 97) pen.fg = n - 90 + 8;
        if (n >= 100 && n <= 107) pen.bg = n - 100 + 8;
        if (n == 39) pen.fg = -1;
        if (n == 49) pen.bg = -1;
        // Palette form: "38;5;208" sets fg to 208. Skipping two entries keeps the 5 and the index
        // from being read as codes of their own.
        if ((n == 38 || n == 48) && i + 2 < numbers.size() && numbers[i + 1] == 5) {
            (n == 38 ? pen.fg : pen.bg) = numbers[i + 2];
            i += 2;
        }
    }
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const Shown& s) {
    return os << "'" << s.ch << "' fg " << s.fg << " bg " << s.bg << (s.bold ? " bold" : "")
              << (s.reverse ? " reverse" : "");
}

Grid::Grid(const std::string& capture) {
    Shown pen;
    rows_.emplace_back();
    for (std::size_t i = 0; i < capture.size();) {
        unsigned char c = static_cast<unsigned char>(capture[i]);
        if (c == '\n') {
            rows_.emplace_back();
            ++i;
        } else if (c == 0x1B && i + 1 < capture.size() && capture[i + 1] == '[') {
            auto end = capture.find('m', i);
            applySgr(pen, capture.substr(i + 2, end - i - 2));
            i = end + 1;
        } else {
            // The UTF-8 lead byte gives the length, e.g. 0xE2 means 3 bytes, so a cell holds a
            // whole character.
            std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            Shown cell = pen;
            cell.ch = capture.substr(i, length);
            rows_.back().push_back(cell);
            i += length;
        }
    }
}

Shown Grid::at(int row, int column) const {
    // A row outside the capture throws std::out_of_range, unlike a column past the end.
    const auto& cells = rows_.at(static_cast<std::size_t>(row - 1));
    auto index = static_cast<std::size_t>(column - 1);
    return index < cells.size() ? cells[index] : Shown{" "};
}

}  // namespace quendle::test
