// Every change of cards with its sort: the file on disk against what writing
// the change in place and running the exchange sort gave, and the sort's
// message.
#include "manager/cards/card_sort.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "manager/card_screen/card_screen.h"
#include "tests/manager/cards/cards_fixture.h"

namespace quendle::test {
namespace {

using cardfile::CardRecord;
using cardfile::Field;

// The exchange sort the card manager has always kept its files in: each pass
// carries the greatest name so far forward, exchanging it with every smaller
// neighbour, and stops once a pass exchanged nothing.
std::vector<CardRecord> exchangeSorted(std::vector<CardRecord> records) {
    auto key = [](const CardRecord& r) { return r.bytes().substr(0, 30); };
    auto greater = [](std::string_view a, std::string_view b) {
        return std::memcmp(a.data(), b.data(), 30) > 0;
    };
    bool exchanged = true;
    std::size_t n = records.size();
    while (exchanged && n >= 2) {
        exchanged = false;
        std::string maximum(key(records[0]));
        for (std::size_t i = 1; i < n; ++i) {
            std::string k(key(records[i]));
            if (greater(maximum, k)) {
                std::swap(records[i - 1], records[i]);
                exchanged = true;
            } else {
                maximum = k;
            }
        }
        --n;
    }
    return records;
}

// Cards named as given, told apart by their address (the card's place in the input).
std::vector<CardRecord> cardsNamed(const std::vector<std::string>& names) {
    std::vector<CardRecord> records;
    for (std::size_t i = 0; i < names.size(); ++i) {
        CardRecord record;
        record.setField(Field::Name, names[i]);
        record.setField(Field::Address, "CARD " + std::to_string(i + 1));
        records.push_back(record);
    }
    return records;
}

// A change as the card manager made it before the one rewrite: in place
// (a new card appended, a deleted one marked), then the exchange sort, and
// for a delete the pack.
struct Change {
    enum Kind { Add, Modify, Delete } kind;
    std::size_t card;  // from 0, for Modify and Delete
    CardRecord put;    // for Add and Modify
};

std::vector<CardRecord> changedInPlace(std::vector<CardRecord> records, const Change& c) {
    if (c.kind == Change::Add) records.push_back(c.put);
    if (c.kind == Change::Modify) records[c.card] = c.put;
    if (c.kind == Change::Delete) records[c.card].markDeleted();
    records = exchangeSorted(records);
    if (c.kind == Change::Delete) {
        std::erase_if(records,
                      [](const CardRecord& r) { return r.kind() != cardfile::RecordKind::Live; });
    }
    return records;
}

cardfile::CardFileEdit editFor(const std::vector<CardRecord>& records, const Change& c) {
    cardfile::CardFileEdit edit;
    auto seenAt = static_cast<std::int64_t>(c.card) + 1;
    if (c.kind == Change::Add) edit.add(c.put);
    if (c.kind == Change::Modify) edit.replace(records[c.card], seenAt, c.put);
    if (c.kind == Change::Delete) {
        edit.remove(records[c.card], seenAt);
        edit.dropEmptyAndDeleted();
    }
    return edit;
}

void expectAsTheExchangeSort(const std::vector<CardRecord>& input, const Change& change) {
    CardsManager m;
    m.writeRecords("QUIL.DAT", input);
    m.session.cardFile.open("QUIL.DAT");
    manager::writeInNameOrder(m.session, editFor(input, change), manager::SortDisplay::Quiet);
    EXPECT_EQ(m.records(), changedInPlace(input, change));
}

struct SortCase {
    const char* label;
    std::vector<std::string> names;
};

void PrintTo(const SortCase& c, std::ostream* os) {
    *os << c.label;
}

class SortOrder : public testing::TestWithParam<SortCase> {};

TEST_P(SortOrder, IsTheExchangeSortsOrder) {
    CardRecord added;
    added.setField(Field::Name, "BAKER");
    expectAsTheExchangeSort(cardsNamed(GetParam().names), {Change::Add, 0, added});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SortOrder,
    testing::Values(
        SortCase{"NoCards", {}}, SortCase{"OneCard", {"ADAMS"}},
        SortCase{"InOrder", {"ADAMS", "BAKER", "CLARK"}},
        SortCase{"LastNameFirst", {"ZORN", "ADAMS", "BAKER", "CLARK"}},
        SortCase{"FirstNameAppended", {"BAKER", "CLARK", "DAVIS", "ADAMS"}},
        SortCase{"SameNamesKeepTheirOrder", {"SMITH", "JONES", "SMITH", "JONES", "SMITH"}},
        SortCase{"CapitalsBeforeSmallLetters", {"adams", "Adams", "ADAMS", "aDAMS"}},
        SortCase{"DigitsBeforeLetters", {"ADAMS", "4 SEASONS", "10 DOWNING"}},
        SortCase{"SpacesFirstDeletedAfterLetters", {"~", "ADAMS", "", "  LEADING", "zed", "9"}},
        SortCase{"BytesAbove127AfterLetters",
                 {"\x81"
                  "BER",
                  "ZED", "\xE9TOILE", "zed"}},
        SortCase{"OnlyTheNameCounts", {"SAME NAME", "SAME NAME"}},
        SortCase{"NamesLongerThanTheField",
                 {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDZ", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDA"}}),
    [](const testing::TestParamInfo<SortCase>& p) { return std::string(p.param.label); });

// Files in order (as the card manager keeps them) and out of it, each with
// a random add, modify or delete.
TEST(SortOrder, RandomChangesGiveWhatTheExchangeSortGave) {
    std::mt19937 random(20240305);
    const std::string alphabet = " ABab~0\x81\xE9";
    std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> nameLength(0, 3);
    std::uniform_int_distribution<int> cardCount(1, 40);
    std::uniform_int_distribution<int> kind(0, 2);
    auto randomName = [&] {
        std::string name;
        for (int i = nameLength(random); i > 0; --i) name += alphabet[letter(random)];
        return name;
    };
    for (int round = 0; round < 120; ++round) {
        std::vector<std::string> names(static_cast<std::size_t>(cardCount(random)));
        for (auto& name : names) name = randomName();
        std::vector<CardRecord> input = cardsNamed(names);
        if (round % 3 != 0) input = exchangeSorted(input);
        CardRecord put;
        put.setField(Field::Name, randomName());
        put.setField(Field::Note, "PUT");
        std::uniform_int_distribution<std::size_t> card(0, input.size() - 1);
        Change change{static_cast<Change::Kind>(kind(random)), card(random), put};
        SCOPED_TRACE(round);
        expectAsTheExchangeSort(input, change);
        if (HasFailure()) return;
    }
}

// The sort of the open card file, with the card screen on page 2.
class SortCardFile : public testing::Test {
protected:
    void open(const std::vector<std::string>& names) {
        m.writeRecords("QUIL.DAT", cardsNamed(names));
        m.session.screen.setPages(manager::kCardPage, manager::kCardPage);
        m.session.screen.setColor(10, 1);
        m.session.screen.clear();
        m.session.cardFile.open("QUIL.DAT");
    }
    ino_t inode() const {
        struct stat st {};
        ::stat((m.files.dir / "QUIL.DAT").c_str(), &st);
        return st.st_ino;
    }
    std::vector<std::string> directory() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m.files.dir.path())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    CardsManager m;
};

TEST_F(SortCardFile, AFileOutOfOrderIsReplacedByItsSortedCopy) {
    open({"CLARK", "ADAMS", "BAKER"});
    ino_t before = inode();
    manager::writeInNameOrder(m.session, {}, manager::SortDisplay::Message);

    auto expected = exchangeSorted(cardsNamed({"CLARK", "ADAMS", "BAKER"}));
    EXPECT_EQ(m.records(), expected);
    EXPECT_NE(inode(), before);
    // The card file open now is the new one, and nothing is beside it, not even its lock.
    EXPECT_EQ(m.session.cardFile.read(1), expected[0]);
    EXPECT_EQ(directory(), (std::vector<std::string>{"QUIL.DAT"}));
    EXPECT_EQ(m.state().cardCount, 3);
    EXPECT_EQ(m.text(25, 2, 15), std::string(15, ' '));
    EXPECT_EQ(m.cell(25, 2).attr, colours(11, 1));
}

// What the terminal is asked to show while the sort runs.
struct PresentedRow : platform::ScreenObserver {
    explicit PresentedRow(const platform::TextScreen& s) : screen(s) {}
    void viewPageChanged(int) override {}
    void viewPageCleared(int, std::uint8_t) override {}
    void bell() override {}
    void present() override {
        shown.push_back(screen.text(2, 25, 2, 15));
        attribute = screen.cell(2, 25, 2).attr;
    }
    const platform::TextScreen& screen;
    std::vector<std::string> shown;
    std::uint8_t attribute = 0;
};

TEST_F(SortCardFile, TheMessageIsShownBeforeTheWorkStarts) {
    open({"CLARK", "ADAMS"});
    PresentedRow presented(m.session.screen);
    m.session.screen.setObserver(&presented);
    manager::writeInNameOrder(m.session, {}, manager::SortDisplay::Message);
    m.session.screen.setObserver(nullptr);
    EXPECT_EQ(presented.shown, std::vector<std::string>{"SORTING RECORDS"});
    EXPECT_EQ(presented.attribute, colours(12, 1));
}

TEST_F(SortCardFile, AFileInOrderIsLeftAsItIs) {
    open({"ADAMS", "BAKER", "BAKER", "CLARK"});
    std::string bytes = m.files.fileBytes("QUIL.DAT");
    ino_t before = inode();
    manager::writeInNameOrder(m.session, {}, manager::SortDisplay::Message);

    EXPECT_EQ(m.files.fileBytes("QUIL.DAT"), bytes);
    EXPECT_EQ(inode(), before);
    EXPECT_EQ(m.state().cardCount, 4);
    EXPECT_EQ(m.cell(25, 2).attr, colours(11, 1));
}

TEST_F(SortCardFile, AnEmptyFileShowsAndErasesTheMessageOnly) {
    open({});
    manager::writeInNameOrder(m.session, {}, manager::SortDisplay::Message);
    EXPECT_EQ(m.files.fileBytes("QUIL.DAT"), "");
    EXPECT_EQ(m.state().cardCount, 0);
    EXPECT_EQ(m.text(25, 2, 15), std::string(15, ' '));
    EXPECT_EQ(m.cell(25, 2).attr, colours(11, 1));
    EXPECT_EQ(m.cell(25, 16).attr, colours(11, 1));
    EXPECT_EQ(m.cell(25, 17).attr, colours(10, 1));
}

TEST_F(SortCardFile, AFileOfOneCardIsNotTouched) {
    open({"ADAMS"});
    m.state().cardCount = 0;
    ino_t before = inode();
    manager::writeInNameOrder(m.session, {}, manager::SortDisplay::Quiet);
    EXPECT_EQ(m.state().cardCount, 1);
    EXPECT_EQ(inode(), before);
    EXPECT_EQ(m.cell(25, 2).attr, colours(10, 1));
    // The colours the sort set first stay in force.
    EXPECT_EQ(m.session.screen.attribute(), colours(12, 1));
}

// A large file read in one go.
std::string wholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(std::filesystem::file_size(path), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// Card numbers past 32,767 and a file of 100,000 cards: Add card puts its card
// in the middle and finds it there.
TEST(SortLargeFile, AnAddedCardTakesItsPlaceAmong100000Cards) {
    constexpr int kCards = 100'000;
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(kCards + 1) * cardfile::kRecordSize);
    CardRecord record;
    char name[32];
    for (int i = 0; i < kCards; ++i) {
        std::snprintf(name, sizeof name, "NAME %07d", i * 2);
        record.setField(Field::Name, name);
        bytes += record.bytes();
    }
    CardsManager m;
    std::ofstream(m.files.dir / "QUIL.DAT", std::ios::binary) << bytes;
    m.press({platform::Key::alt('A')});
    m.enterFields({"NAME 0140001", "", "", "", "", "", ""});
    m.start();

    // Names 0 to 140,000 in steps of 2 are cards 1 to 70,001 before it.
    EXPECT_EQ(m.state().cardCount, kCards + 1);
    EXPECT_EQ(m.state().currentCard, 70'002);
    std::string after = wholeFile(m.files.dir / "QUIL.DAT");
    ASSERT_EQ(after.size(), bytes.size() + cardfile::kRecordSize);
    std::size_t at = 70'001 * cardfile::kRecordSize;
    EXPECT_EQ(after.substr(at, 12), "NAME 0140001");
    EXPECT_TRUE(after.compare(0, at, bytes, 0, at) == 0);
    EXPECT_TRUE(after.compare(at + cardfile::kRecordSize, std::string::npos, bytes, at) == 0);
    EXPECT_EQ(m.text(15, 12, 12), "NAME 0140001");
    EXPECT_EQ(m.text(15, 42, 8), "   70002");
}

}  // namespace
}  // namespace quendle::test
