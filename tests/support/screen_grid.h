// The cells of a terminal screen as tmux's `capture-pane -p -e` gives them:
// each character with its colours and attributes.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace quendle::test {

// One cell: the character and its colours in the terminal's numbering (0-7,
// bright 8-15, -1 for the default).
struct Shown {
    std::string ch;
    int fg = -1;
    int bg = -1;
    bool bold = false;
    bool reverse = false;
    bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Shown& s);

class Grid {
public:
    explicit Grid(const std::string& capture);

    // Row and column from 1; past the end of a row, a default blank.
    Shown at(int row, int column) const;

private:
    std::vector<std::vector<Shown>> rows_;
};

}  // namespace quendle::test
