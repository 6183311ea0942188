// Find name and the lookup behind it: the prompt, the folded comparison, the
// halving over card numbers, the card shown, and the report of a miss.
#include "manager/cards/find_name.h"

#include <gtest/gtest.h>

#include "tests/manager/cards/cards_fixture.h"

namespace quendle::test {
namespace {

using platform::Key;
namespace keys = platform::keys;
using namespace std::chrono_literals;

struct FoldCase {
    std::string a;
    std::string b;
    int sign;
};

TEST(CompareFolded, FoldsOnlyCapitalsAToZAndComparesBytesUnsigned) {
    const std::vector<FoldCase> cases{
        {"abc", "ABC", 0},      {"ABC", "abd", -1},   {"ab", "abc", -1},
        {"abc", "ab", 1},       {"", "", 0},          {"", "A", -1},
        {"[", "a", -1},         {"Z", "[", 1},        {"@", "`", -1},
        {"\xE9", "z", 1},       {"\xC9", "\xE9", -1}, {"A B", "a b", 0},
        {"SMITH ", "smith", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        int order = manager::compareFolded(c.a, c.b);
        EXPECT_EQ((order > 0) - (order < 0), c.sign);
    }
}

struct FindCase {
    const char* label;
    std::vector<std::string> names;
    std::string key;
    std::int64_t card;
};

void PrintTo(const FindCase& c, std::ostream* os) {
    *os << c.label;
}

class FindName : public testing::TestWithParam<FindCase> {};

TEST_P(FindName, ShowsTheCardFound) {
    const auto& c = GetParam();
    CardsManager m;
    m.files.writeCards("QUIL.DAT", c.names);
    m.press({Key::alt('F')});
    m.enterLine(c.key);
    m.start();

    EXPECT_EQ(m.state().searchKey, c.key);
    EXPECT_EQ(m.state().currentCard, c.card);
    EXPECT_EQ(m.state().shownCard, c.card);
    const std::string& name = c.names[static_cast<std::size_t>(c.card - 1)];
    EXPECT_EQ(m.text(15, 12, static_cast<int>(name.size())), name);
    EXPECT_EQ(m.state().record, namedCard(name));
    EXPECT_EQ(m.text(23, 52, 28), std::string(28, ' '));
    EXPECT_TRUE(m.keys.timedWaits.empty());
}

const std::vector<std::string> kCapitals{"ADAMS", "BAKER", "CLARK", "DAVIS", "EVANS"};

INSTANTIATE_TEST_SUITE_P(
    Cases, FindName,
    testing::Values(
        FindCase{"SmallLetterPrefixFindsCapitals", kCapitals, "cla", 3},
        FindCase{"CapitalsFindSmallLetters", {"adams", "baker", "clark"}, "BAK", 2},
        FindCase{"WholeNameWithItsSpaces", kCapitals, "EVANS" + std::string(25, ' '), 5},
        FindCase{"EmptyKeyShowsTheMiddleOfFive", kCapitals, "", 3},
        FindCase{"EmptyKeyShowsTheMiddleOfFour", {"ADAMS", "BAKER", "CLARK", "DAVIS"}, "", 2},
        FindCase{"KeyLongerThanTheNameReachesTheAddress", kCapitals,
                 "BAKER" + std::string(25, ' ') + "baker ro", 2},
        // Several cards match: the first one the halving probes, not the first on file.
        FindCase{"FirstProbeThatMatches", {"SMITH A", "SMITH B", "SMITH C", "SMITH D"}, "smith", 2},
        // Small letters sort after every capital, where the halving does not look
        // for them: the file is then looked through in card order.
        FindCase{
            "PastTheHalvingInCardOrder", {"ADAMS", "CLARK", "DAVIS", "EVANS", "baker"}, "BAKER", 5},
        FindCase{"FirstInCardOrderPastTheHalving",
                 {"ADAMS", "CLARK", "DAVIS", "EVANS", "baker", "bakerman"},
                 "baker",
                 5}),
    [](const testing::TestParamInfo<FindCase>& p) { return std::string(p.param.label); });

TEST(FindNamePrompt, AsksAtRow23Column52WithAnUnderlineCursor) {
    CardsManager m;
    m.files.writeCards("QUIL.DAT", kCapitals);
    m.press({Key::alt('F')});
    m.enterLine("d");
    m.start();

    const auto& asking = m.screenAtKey(1);
    EXPECT_EQ(asking.text(2, 23, 52, 6), "NAME? ");
    EXPECT_EQ(asking.cell(2, 23, 52).attr, colours(14, 1));
    EXPECT_TRUE(asking.cursorVisible());
    EXPECT_EQ(asking.cursorStart(), 7);
    EXPECT_EQ(asking.cursorStop(), 7);
    EXPECT_EQ(asking.cursorRow(), 23);
    EXPECT_EQ(asking.cursorColumn(), 58);
    EXPECT_EQ(m.screenAtKey(2).cell(2, 23, 58), (platform::Cell{'d', colours(14, 1)}));

    EXPECT_FALSE(m.files.screen.cursorVisible());
    EXPECT_EQ(m.state().currentCard, 4);
}

// A miss is reported for 3 seconds or until a key, which the wait leaves for
// the main command loop; the card on show stays, in the record buffer too.
TEST(FindNameMiss, ReportsNameNotOnListAndLeavesTheKeyWaiting) {
    for (bool keyDuringTheWait : {false, true}) {
        SCOPED_TRACE(keyDuringTheWait);
        CardsManager m;
        m.files.writeCards("QUIL.DAT", kCapitals);
        m.press({keys::kDown, Key::alt('F')});
        m.enterLine("ZZZZZZZZZZZZ");
        if (keyDuringTheWait) m.press({keys::kDown});
        m.start();

        ASSERT_EQ(m.keys.timedWaits.size(), 1u);
        const auto& wait = m.keys.timedWaits[0];
        EXPECT_EQ(wait.limit, 3000ms);
        EXPECT_EQ(wait.screen.text(2, 23, 51, 16), "Name not on list");
        EXPECT_EQ(wait.screen.cell(2, 23, 51).attr, colours(14, 1));

        EXPECT_EQ(m.text(23, 51, 16), std::string(16, ' '));
        // The typed key past its ninth character stays until the next redraw.
        EXPECT_EQ(m.text(23, 67, 3), "ZZZ");
        std::int64_t card = keyDuringTheWait ? 3 : 2;
        EXPECT_EQ(m.state().currentCard, card);
        EXPECT_EQ(m.state().record, namedCard(kCapitals[static_cast<std::size_t>(card - 1)]));
        EXPECT_EQ(m.text(15, 12, 5), kCapitals[static_cast<std::size_t>(card - 1)]);
    }
}

TEST(FindCardByKey, AnEmptyCardFileHasNoNameOnList) {
    CardsManager m;
    m.session.screen.setPages(2, 2);
    m.session.cardFile.open("EMPTY.DAT");
    m.state().searchKey = "";
    manager::findCardByKey(m.session);
    ASSERT_EQ(m.keys.timedWaits.size(), 1u);
    EXPECT_EQ(m.keys.timedWaits[0].screen.text(2, 23, 51, 16), "Name not on list");
    EXPECT_EQ(m.state().cardCount, 0);
    EXPECT_EQ(m.state().currentCard, 1);
    EXPECT_EQ(m.state().record, cardfile::CardRecord());
}

}  // namespace
}  // namespace quendle::test
