/*
 * Checks that a rectangle of the text screen can be copied into a byte buffer and put back
 * unchanged, which is how a menu box is shown and taken away again. saveRegion reads the page on
 * view row after row, two bytes a cell, restoreRegion writes such a buffer back, and textToImage
 * puts text into a buffer before it is shown. The fixture fills the screen memory with a varied
 * pattern, so that a copy from a wrong place is noticed. Bounds off the screen or a buffer too
 * short must copy nothing and set the first byte of the buffer to 0.
 */
#include "manager/editing/screen_windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quendle::manager {
namespace {

using platform::TextScreen;

constexpr int kViewPage = 2;

// The utilities menu box: rows 15 to 22, columns 43 to 61.
constexpr int kTop = 15, kLeft = 43, kBottom = 22, kRight = 61;
// 8 rows x 19 columns x 2 bytes.
constexpr std::size_t kBoxBytes = 304;
// 50 bytes more than the box needs; the copy has to leave them alone.
constexpr std::size_t kMenuBufferBytes = 354;

std::vector<std::uint8_t> pageBytes(const TextScreen& screen, int page) {
    auto memory = screen.memory();
    auto start = memory.begin() + platform::kPageBytes * page;
    return {start, start + platform::kPageBytes};
}

class ScreenWindows : public ::testing::Test {
protected:
    // Every cell of every page different from its neighbours, in character and colour.
    void SetUp() override {
        auto memory = screen.memory();
        for (std::size_t i = 0; i < memory.size(); ++i) {
            // Steps of 7 keep neighbouring bytes apart, and i / 160 adds one more for each
            // 80-column row: byte 0 is 0, byte 1 is 7, byte 160 is 1121 % 256 = 97.
            memory[i] = static_cast<std::uint8_t>((i * 7 + i / 160) % 256);
        }
        screen.setPages(kViewPage, kViewPage);
    }

    std::vector<std::uint8_t> allMemory() const {
        return {screen.memory().begin(), screen.memory().end()};
    }

    TextScreen screen;
};

// Builds the box the way a saved region is laid out, so restoreRegion can show it. The rows follow
// each other without a gap, which lets the whole frame go in as one string of 8 x 19 characters.
RegionBuffer menuImage() {
    RegionBuffer image(kMenuBufferBytes, ' ');
    const std::string horizontal(17, '\xCD');
    std::string frame = "\xC9" + horizontal + "\xBB";
    for (int row = 0; row < 6; ++row) frame += "\xBA" + std::string(17, ' ') + "\xBA";
    frame += "\xC8" + horizontal + "\xBC";
    textToImage(image, frame, 15, 1, 0);
    // Offset 6 is the fourth cell, so the title starts three columns in from the left edge, at
    // column 46, and overwrites part of the frame.
    textToImage(image, "< Utilities >", 15, 4, 6);
    const char* lines[] = {" Ctrl-           ", " A = Skerrow     ", " D = Delete Card ",
                           " E = Export Card ", " I = Import Card ", " O = Oper. Parms "};
    // A row takes 38 bytes, so offset 40 is the second cell of the second row, just inside the
    // border. The lines are 17 characters wide and leave both borders standing.
    for (int i = 0; i < 6; ++i) textToImage(image, lines[i], 15, 1, 40 + 38 * i);
    return image;
}

TEST_F(ScreenWindows, MenuBoxShownAndTakenAwayLeavesTheScreenAsItWas) {
    const auto before = allMemory();
    RegionBuffer saved(kMenuBufferBytes, ' ');
    RegionBuffer image = menuImage();

    // Has to come before the menu is shown, because this buffer is the only copy of what lies
    // under the box.
    saveRegion(screen, kTop, kLeft, kBottom, kRight, saved);
    for (int row = kTop; row <= kBottom; ++row) {
        auto at = TextScreen::offsetOf(kViewPage, row, kLeft);
        // 38 bytes are one row of the box; the buffer holds the rows packed, while on the screen
        // they are a full line apart.
        std::vector<std::uint8_t> onScreen(before.begin() + at, before.begin() + at + 38);
        std::vector<std::uint8_t> inBuffer(saved.begin() + 38 * (row - kTop),
                                           saved.begin() + 38 * (row - kTop + 1));
        EXPECT_EQ(inBuffer, onScreen) << row;
    }
    EXPECT_EQ(std::string(saved.begin() + kBoxBytes, saved.end()), std::string(50, ' '));

    restoreRegion(screen, kTop, kLeft, kBottom, kRight, image);
    EXPECT_EQ(screen.text(kViewPage, 15, 42, 21).substr(1, 19),
              "\xC9\xCD\xCD< Utilities >\xCD\xCD\xBB");
    EXPECT_EQ(screen.text(kViewPage, 19, 43, 19), "\xBA E = Export Card \xBA");
    EXPECT_EQ(screen.text(kViewPage, 22, 61, 1), "\xBC");
    EXPECT_EQ(screen.cell(kViewPage, 15, 43).attr, platform::attributeOf(15, 1));
    EXPECT_EQ(screen.cell(kViewPage, 15, 46).attr, platform::attributeOf(15, 4));
    EXPECT_EQ(screen.cell(kViewPage, 15, 59).attr, platform::attributeOf(15, 1));
    // One cell just outside each edge of the box: above, below, left and right.
    for (auto [row, column] : {std::pair{14, 43}, {23, 61}, {15, 42}, {22, 62}}) {
        auto at = TextScreen::offsetOf(kViewPage, row, column);
        EXPECT_EQ(screen.memory()[at], before[at]) << row << "," << column;
        EXPECT_EQ(screen.memory()[at + 1], before[at + 1]) << row << "," << column;
    }

    restoreRegion(screen, kTop, kLeft, kBottom, kRight, saved);
    // Compares all pages, so a stray write to a page that is not on view would show as well.
    EXPECT_EQ(allMemory(), before);
}

TEST_F(ScreenWindows, CopiesGoToAndFromThePageOnView) {
    // Drawing goes to page 3 while page 2 is on view; the copies must follow the view.
    screen.setPages(3, kViewPage);
    const auto drawingBefore = pageBytes(screen, 3);
    RegionBuffer buffer(2 * 80, 0);
    saveRegion(screen, 1, 1, 1, 80, buffer);
    auto viewRow = pageBytes(screen, kViewPage);
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(viewRow.begin(), viewRow.begin() + 160));

    // 'L' serves as both character and attribute, since the buffer is copied byte for byte.
    RegionBuffer letters(2 * 80, 'L');
    restoreRegion(screen, 1, 1, 1, 80, letters);
    EXPECT_EQ(screen.text(kViewPage, 1, 1, 80), std::string(80, 'L'));
    EXPECT_EQ(pageBytes(screen, 3), drawingBefore);
}

TEST_F(ScreenWindows, OneCellMovesExactlyTwoBytes) {
    // Twice the size of one cell: the two spare bytes show whether more than that cell is copied.
    RegionBuffer buffer(4, 0xEE);
    saveRegion(screen, 25, 80, 25, 80, buffer);
    auto at = TextScreen::offsetOf(kViewPage, 25, 80);
    EXPECT_EQ(buffer, (RegionBuffer{screen.memory()[at], screen.memory()[at + 1], 0xEE, 0xEE}));

    auto expected = allMemory();
    expected[at] = 'Z';
    expected[at + 1] = 0x1E;
    auto revision = screen.revision();
    RegionBuffer cell{'Z', 0x1E, 0xEE, 0xEE};
    restoreRegion(screen, 25, 80, 25, 80, cell);
    EXPECT_EQ(allMemory(), expected);
    EXPECT_GT(screen.revision(), revision);  // the front end redraws
}

TEST_F(ScreenWindows, AShortBufferCopiesNothingAndIsMarked) {
    const auto before = allMemory();
    // One byte too short for the box. A partial copy is not allowed: only byte 0 may change, as
    // the mark.
    RegionBuffer saved(kBoxBytes - 1, 0xAA);
    saveRegion(screen, kTop, kLeft, kBottom, kRight, saved);
    EXPECT_EQ(saved[0], 0);
    EXPECT_EQ(RegionBuffer(saved.begin() + 1, saved.end()), RegionBuffer(kBoxBytes - 2, 0xAA));

    RegionBuffer image(kBoxBytes - 1, 'Q');
    restoreRegion(screen, kTop, kLeft, kBottom, kRight, image);
    // restoreRegion marks its source buffer too, so the caller's image loses its first character
    // when it is refused.
    EXPECT_EQ(image[0], 0);
    EXPECT_EQ(RegionBuffer(image.begin() + 1, image.end()), RegionBuffer(kBoxBytes - 2, 'Q'));
    EXPECT_EQ(allMemory(), before);

    // An empty buffer has no first byte to mark, so both calls must return without writing to it.
    RegionBuffer none;
    saveRegion(screen, 1, 1, 1, 1, none);
    restoreRegion(screen, 1, 1, 1, 1, none);
    EXPECT_EQ(allMemory(), before);
}

TEST_F(ScreenWindows, ArgumentsOutOfRangeCopyNothing) {
    // Rows run from 1 to 25 and columns from 1 to 80. The cases step over each limit by one, swap
    // top with bottom and left with right, and try negative values.
    struct Case {
        int top, left, bottom, right;
    } cases[] = {{0, 1, 1, 1}, {1, 0, 1, 1}, {25, 1, 26, 1}, {1, 80, 1, 81},
                 {5, 1, 4, 1}, {1, 5, 1, 4}, {-3, 1, 2, 1},  {1, 1, 1, -2}};
    const auto before = allMemory();
    for (auto c : cases) {
        // 4000 bytes hold the full 25 x 80 screen, so a refusal here can only come from the bounds
        // and not from the size.
        RegionBuffer buffer(4000, 'B');
        saveRegion(screen, c.top, c.left, c.bottom, c.right, buffer);
        EXPECT_EQ(buffer[0], 0) << c.top << "," << c.left << "," << c.bottom << "," << c.right;
        EXPECT_EQ(buffer[1], 'B');
        // Takes off the mark left by saveRegion, so that the next check sees the one restoreRegion
        // sets.
        buffer[0] = 'B';
        restoreRegion(screen, c.top, c.left, c.bottom, c.right, buffer);
        EXPECT_EQ(buffer[0], 0) << c.top << "," << c.left << "," << c.bottom << "," << c.right;
        EXPECT_EQ(allMemory(), before);
    }

    // The largest region that is in range: both limits count as inside.
    RegionBuffer whole(4000, 0);
    saveRegion(screen, 1, 1, 25, 80, whole);
    auto page = pageBytes(screen, kViewPage);
    EXPECT_EQ(whole, RegionBuffer(page.begin(), page.begin() + 4000));
}

TEST(TextToImage, WritesTextWithItsAttributeOrNothing) {
    // "ab" needs four bytes, a character and an attribute for each letter. The attribute is
    // background x 16 + foreground, so 15 on 1 gives 0x1F and 15 on 12 gives 0xCF. At offset 6
    // only the a would fit in the 8 bytes, and then nothing at all is written.
    struct Case {
        const char* what;
        int foreground, background, offset;
        // The literals are split before each b because b is a hex digit and would otherwise be
        // read as part of the \x escape.
        std::string image;  // the 8-byte image afterwards
    } cases[] = {
        {"at the start", 15, 1, 0,
         "a\x1F"
         "b\x1F...."},
        {"up to the last byte", 10, 0, 4,
         "....a\x0A"
         "b\x0A"},
        {"a background of 8 or more sets the blink bit", 15, 12, 2,
         "..a\xCF"
         "b\xCF.."},
        {"past the end", 15, 1, 6, "........"},
        {"foreground too large", 16, 1, 0, "........"},
        {"foreground negative", -1, 1, 0, "........"},
        {"background too large", 7, 16, 0, "........"},
        {"negative offset", 7, 0, -2, "........"},
    };
    for (const auto& c : cases) {
        RegionBuffer image(8, '.');
        textToImage(image, "ab", c.foreground, c.background, c.offset);
        EXPECT_EQ(std::string(image.begin(), image.end()), c.image) << c.what;
    }
}

}  // namespace
}  // namespace quendle::manager
