// The six navigation keys and their limits.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "cardfile/card_file.h"
#include "platform/screen/key.h"
#include "tests/manager/manager_harness.h"

namespace quendle::test {
namespace {

using platform::Key;
namespace keys = platform::keys;

// One key press from a known card. The start is card 1 + downsFirst, and expected is a card number
// counted from 1.
struct Move {
    const char* what;
    std::size_t cards;
    int downsFirst;  // Down presses that bring the starting card on show
    Key key;
    std::int64_t expected;
};

// PgDn and PgUp move seven cards and wrap: with 8 cards, 5 + 7 = 12 becomes card 4, and with 9
// cards, 3 - 7 = -4 becomes card 5. Their limits differ, since PgDn needs at least eight cards and
// PgUp at least nine. Rows on either side of each limit keep that difference fixed.
const Move kMoves[] = {
    {"Down goes on by one", 5, 1, keys::kDown, 3},
    {"Down on the last card wraps to card 1", 5, 4, keys::kDown, 1},
    {"Up goes back by one", 5, 2, keys::kUp, 2},
    {"Up on card 1 wraps to the last card", 5, 0, keys::kUp, 5},
    {"PgDn goes seven on", 12, 2, keys::kPgDn, 10},
    {"PgDn with eight cards from card 5 shows card 4", 8, 4, keys::kPgDn, 4},
    {"PgDn from card 1 of eight shows card 8", 8, 0, keys::kPgDn, 8},
    {"PgDn with seven cards does nothing", 7, 2, keys::kPgDn, 3},
    {"PgUp with nine cards from card 3 shows card 5", 9, 2, keys::kPgUp, 5},
    {"PgUp from card 9 of nine shows card 2", 9, 8, keys::kPgUp, 2},
    {"PgUp with eight cards does nothing", 8, 4, keys::kPgUp, 5},
    {"Home shows card 1", 6, 4, keys::kHome, 1},
    {"End shows the last card", 6, 1, keys::kEnd, 6},
    {"Down with one card stays", 1, 0, keys::kDown, 1},
    {"Up with one card stays", 1, 0, keys::kUp, 1},
    {"End with one card stays", 1, 0, keys::kEnd, 1},
};

TEST(Navigation, EveryKeyMovesWithinItsLimits) {
    for (const auto& move : kMoves) {
        SCOPED_TRACE(move.what);
        ManagerHarness m;
        auto names = numberedNames(move.cards);
        m.writeCards("QUIL.DAT", names);
        // No row has as many Downs as cards, so these presses never wrap and the start stays 1 +
        // downsFirst. A new row has to keep to this.
        for (int i = 0; i < move.downsFirst; ++i) m.press({keys::kDown});
        m.press({move.key});
        m.start();
        EXPECT_EQ(m.state().currentCard, move.expected);
        // The chosen number and the number drawn are kept apart in the state; both must have
        // moved, and the screen and the record must agree with them.
        EXPECT_EQ(m.state().shownCard, move.expected);
        // Card numbers count from 1, the names from 0.
        const std::string& name = names[static_cast<std::size_t>(move.expected - 1)];
        EXPECT_EQ(m.text(15, 12, 6), name);
        EXPECT_EQ(m.state().record, namedCard(name));
    }
}

// Compares the card screen's page before and after the key, so an ignored key may not leave any
// trace in its text.
TEST(Navigation, KeysThatDoNotActLeaveTheScreenAsItIs) {
    struct Case {
        const char* what;
        std::size_t cards;
        Key key;
    };
    const Case cases[] = {
        {"PgDn with seven cards", 7, keys::kPgDn}, {"PgUp with eight cards", 8, keys::kPgUp},
        {"Home with one card", 1, keys::kHome},    {"Down with one card", 1, keys::kDown},
        {"PgDn with one card", 1, keys::kPgDn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ManagerHarness m;
        m.writeCards("QUIL.DAT", numberedNames(c.cards));
        // With seven or eight cards this puts card 3 in front, away from either end. With one card
        // the two Downs have no effect.
        m.press({keys::kDown, keys::kDown});
        m.start();
        std::string before = m.page(2);
        m.press({c.key});
        m.resume();
        EXPECT_EQ(m.page(2), before);
    }
}

// A record that begins with "~" or is blank takes its turn like any other card: Down does not skip
// it, and it keeps its number.
TEST(Navigation, BrowsingShowsDeletedAndEmptyRecordsLikeCards) {
    ManagerHarness m;
    m.writeText("QUIL.DAT", cardFileBytes({"ADAMS", "~", " "}));
    m.press({keys::kDown});
    m.start();
    EXPECT_EQ(m.text(15, 12, 1), "~");
    m.press({keys::kDown});
    m.resume();
    // The blank name takes 30 columns, and the number 3 still stands in column 45.
    EXPECT_EQ(m.text(15, 12, 36), std::string(32, ' ') + " 3  ");
}

// 32767 is the largest signed 16-bit number; the count and the card numbers must hold far more.
TEST(Navigation, CardNumbersGoPast32767) {
    constexpr std::int64_t kCards = 100000;
    ManagerHarness m;
    m.writeCards("QUIL.DAT", numberedNames(7));
    // Growing the file to 99,999 records leaves a gap that reads as zero bytes, so the record
    // appended next becomes card 100,000.
    std::filesystem::resize_file(m.dir / "QUIL.DAT", (kCards - 1) * cardfile::kRecordSize);
    // The stream is a temporary that is destroyed at the end of this statement, so the record is
    // flushed and the file closed before the manager opens it.
    std::ofstream(m.dir / "QUIL.DAT", std::ios::binary | std::ios::app)
        << namedCard("LAST").bytes();
    m.press({keys::kEnd});
    m.start();
    EXPECT_EQ(m.state().cardCount, kCards);
    EXPECT_EQ(m.text(15, 12, 4), "LAST");
    // Six digits end in column 49, directly before the right side in column 50.
    EXPECT_EQ(m.text(15, 42, 8), "  100000");
    EXPECT_EQ(m.text(1, 35, 15), "CARDS:  100000 ");
    // Column 47 is the name column 15 plus 30 for the name and 2 blanks. Card 1 follows the last
    // card.
    EXPECT_EQ(m.text(13, 15 + 32, 3), " 1 ");

    m.press({keys::kPgUp});
    m.resume();
    EXPECT_EQ(m.state().currentCard, kCards - 7);
    EXPECT_EQ(m.text(15, 42, 8), "   99993");
}

// A card file of `cards` records, all but the first seven empty, made
// without writing them (a sparse file).
void writeLargeFile(ManagerHarness& m, std::int64_t cards) {
    // The count passed in must be at least seven, because resize_file would cut the named records
    // off a shorter file.
    m.writeCards("QUIL.DAT", numberedNames(7));
    std::filesystem::resize_file(m.dir / "QUIL.DAT", cards * cardfile::kRecordSize);
}

constexpr char kSide = '\xB3';

// The number after the name on card k (0 the front card), up to and with the
// card's right side.
std::string numberUpToTheSide(const ManagerHarness& m, int k) {
    // The front card gives columns 42 to 50, nine characters; a behind card gives eight, from 43 +
    // 2k to its side at 50 + 2k.
    int nameColumn = k == 0 ? 12 : 13 + 2 * k;
    return m.text(15 - 2 * k, nameColumn + 30, 50 + 2 * k - (nameColumn + 30) + 1);
}

// A number starts after three blanks while it fits and moves left when it is longer, keeping at
// least one blank before it. On a behind card 12332 starts after two blanks, and 1000000 would
// fill all seven columns, so it shows as 1000K.
TEST(Navigation, CardNumbersStayInsideTheCardAndLeaveNoDigitBehind) {
    struct Case {
        const char* what;
        std::int64_t cards;
        std::vector<Key> keys;
        std::vector<std::string> numbers;  // front card, then behind cards 1 to 6
    };
    const std::string side(1, kSide);
    // The keys lead to the front number: 12345 with two PgUps is 12331, and five Ups from 1000000
    // give 999995, which puts the last card on behind card 5 and card 1 on the sixth. The first
    // case draws 1 over 5000, so a digit left standing would show.
    const Case cases[] = {
        {"four digits then one, after wrapping round",
         5000,
         {keys::kEnd, keys::kDown},
         {"   1    " + side, "   2   " + side, "   3   " + side, "   4   " + side, "   5   " + side,
          "   6   " + side, "   7   " + side}},
        {"four digits, at their usual places",
         5000,
         {keys::kEnd, keys::kPgUp},
         {"   4993 " + side, "   4994" + side, "   4995" + side, "   4996" + side, "   4997" + side,
          "   4998" + side, "   4999" + side}},
        {"five digits",
         12345,
         {keys::kEnd, keys::kPgUp, keys::kPgUp},
         {"   12331" + side, "  12332" + side, "  12333" + side, "  12334" + side, "  12335" + side,
          "  12336" + side, "  12337" + side}},
        {"seven digits on the front card, thousands behind",
         1000000,
         {keys::kEnd},
         {" 1000000" + side, "   1   " + side, "   2   " + side, "   3   " + side, "   4   " + side,
          "   5   " + side, "   6   " + side}},
        {"six and seven digits behind",
         1000000,
         {keys::kEnd, keys::kUp, keys::kUp, keys::kUp, keys::kUp, keys::kUp},
         {"  999995" + side, " 999996" + side, " 999997" + side, " 999998" + side, " 999999" + side,
          "  1000K" + side, "   1   " + side}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ManagerHarness m;
        writeLargeFile(m, c.cards);
        for (Key key : c.keys) m.press({key});
        m.start();
        for (int k = 0; k <= 6; ++k) EXPECT_EQ(numberUpToTheSide(m, k), c.numbers[k]) << k;
    }
}

}  // namespace
}  // namespace quendle::test
