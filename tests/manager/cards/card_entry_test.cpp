// Add card and Modify card: the field entries on the screen, the record
// written, the sort and the lookup that end them.
#include <gtest/gtest.h>

#include "cardfile/card_file.h"
#include "manager/start_up.h"
#include "tests/manager/cards/cards_fixture.h"

namespace quendle::test {
namespace {

using cardfile::CardRecord;
using cardfile::Field;
using platform::Key;
namespace keys = platform::keys;

constexpr std::array<int, 7> kRows{15, 16, 17, 18, 20, 21, 23};
constexpr std::array<int, 7> kColumns{12, 12, 12, 12, 18, 18, 9};
constexpr std::array<int, 7> kWidths{30, 30, 15, 8, 14, 14, 40};

const CardFields kBaker{"BAKER", "2 ELM ST", "SPRINGFIELD", "IL", "555-1234", "555-9876", "FRIEND"};
const CardFields kNoFields{};

TEST(AddCard, TheFirstCardOfAnEmptyFileIsCardOneAndIsNeitherSortedNorLookedUp) {
    CardsManager m;
    m.enterFields(kBaker);
    m.start();

    // Placeholders in light green on blue, a full-block cursor on the name.
    const auto& before = m.screenAtKey(0);
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(before.text(2, kRows[i], kColumns[i], kWidths[i]),
                  std::string(static_cast<std::size_t>(kWidths[i]), '\xB1'));
        EXPECT_EQ(before.cell(2, kRows[i], kColumns[i]).attr, colours(10, 1));
        EXPECT_NE(before.cell(2, kRows[i], kColumns[i] + kWidths[i]).ch, 0xB1);
    }
    EXPECT_TRUE(before.cursorVisible());
    EXPECT_EQ(before.cursorStart(), 0);
    EXPECT_EQ(before.cursorStop(), 7);
    EXPECT_EQ(before.cursorRow(), 15);
    EXPECT_EQ(before.cursorColumn(), 12);
    // What is typed shows in yellow over the placeholders.
    EXPECT_EQ(m.screenAtKey(1).cell(2, 15, 12), (platform::Cell{'B', colours(14, 1)}));

    EXPECT_EQ(m.files.fileBytes("QUIL.DAT"), cardOf(kBaker).bytes());
    EXPECT_EQ(m.state().cardCount, 1);
    EXPECT_EQ(m.state().currentCard, 1);
    EXPECT_EQ(m.text(15, 12, 5), "BAKER");
    EXPECT_FALSE(m.files.screen.cursorVisible());
    // No sort erased its message, and no lookup waited after a miss.
    EXPECT_EQ(m.cell(25, 2).attr, colours(10, 1));
    EXPECT_TRUE(m.keys.timedWaits.empty());
}

TEST(AddCard, AppendsSortsAndShowsTheNewCard) {
    CardsManager m;
    m.files.writeCards("QUIL.DAT", {"ADAMS", "CLARK"});
    m.press({Key::alt('A')});
    m.enterFields(kBaker);
    m.start();

    EXPECT_EQ(m.records(), (std::vector{namedCard("ADAMS"), cardOf(kBaker), namedCard("CLARK")}));
    EXPECT_EQ(m.state().cardCount, 3);
    EXPECT_EQ(m.state().currentCard, 2);
    EXPECT_EQ(m.state().shownCard, 2);
    EXPECT_EQ(m.state().searchKey, "BAKER");
    EXPECT_EQ(m.text(15, 12, 35), std::string("BAKER") + std::string(25, ' ') + "   2 ");
    EXPECT_EQ(m.text(16, 12, 8), "2 ELM ST");
    EXPECT_EQ(m.text(13, 15, 5), "CLARK");  // the next card behind the front one
    EXPECT_TRUE(m.keys.timedWaits.empty());
    // The sort's message is gone, written over in light cyan on blue.
    EXPECT_EQ(m.text(25, 2, 15), std::string(15, ' '));
    EXPECT_EQ(m.cell(25, 2).attr, colours(11, 1));
}

TEST(AddCard, EmptyFieldsAppendACardOfSpacesThatSortsFirstAndTheMiddleCardIsShown) {
    CardsManager m;
    m.files.writeCards("QUIL.DAT", {"ADAMS", "CLARK", "EVANS"});
    m.press({Key::alt('A')});
    m.enterFields(kNoFields);
    m.start();

    EXPECT_EQ(m.records(), (std::vector{CardRecord(), namedCard("ADAMS"), namedCard("CLARK"),
                                        namedCard("EVANS")}));
    // The empty key matches the first card probed: (1 + 4) / 2.
    EXPECT_EQ(m.state().currentCard, 2);
    EXPECT_EQ(m.text(15, 12, 5), "ADAMS");
}

TEST(AddCard, ACtrlZTypedInAFieldIsStoredAsByte26) {
    CardsManager m;
    m.files.writeCards("QUIL.DAT", {"ADAMS"});
    m.press({Key::alt('A')});
    m.keys.type("AB");
    m.press({Key::ctrl('Z')});
    m.enterFields({"C", "", "", "", "", "", ""});
    m.start();

    auto records = m.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(std::string(records[0].field(Field::Name).substr(0, 5)), std::string("AB\x1A"
                                                                                   "C "));
    EXPECT_EQ(m.state().currentCard, 1);
}

// A typed name longer than the field is stored cut to 30 characters, while the
// lookup after it compares the whole typed text with the record's start: the
// 31st character meets the first of the address.
struct LongNameCase {
    const char* label;
    std::string address;
    bool found;
};

void PrintTo(const LongNameCase& c, std::ostream* os) {
    *os << c.label;
}

class AddCardLongName : public testing::TestWithParam<LongNameCase> {};

TEST_P(AddCardLongName, IsCutInTheRecordAndLookedUpWithTheWholeText) {
    const std::string name31 = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE";
    CardsManager m;
    m.files.writeCards("QUIL.DAT", {"ADAMS", "CLARK"});
    m.press({keys::kDown, Key::alt('A')});
    m.enterFields({name31, GetParam().address, "", "", "", "", ""});
    m.start();

    auto records = m.records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].field(Field::Name), name31.substr(0, 30));
    EXPECT_EQ(m.state().searchKey, name31);
    if (GetParam().found) {
        EXPECT_EQ(m.state().currentCard, 1);
        EXPECT_TRUE(m.keys.timedWaits.empty());
    } else {
        // The card number stays as it was, though the sort put another card there.
        EXPECT_EQ(m.state().currentCard, 2);
        ASSERT_EQ(m.keys.timedWaits.size(), 1u);
        EXPECT_EQ(m.keys.timedWaits[0].screen.text(2, 23, 51, 16), "Name not on list");
        // Nothing redrew the screen: the typed name stays where it was typed.
        EXPECT_EQ(m.text(15, 12, 30), name31.substr(0, 30));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddCardLongName,
    testing::Values(LongNameCase{"AddressStartsWithThe31stCharacter", "EAST ROAD", true},
                    LongNameCase{"AddressStartsOtherwise", "WEST ROAD", false}),
    [](const testing::TestParamInfo<LongNameCase>& p) { return std::string(p.param.label); });

TEST(AddCard, NamesDifferingOnlyInCaseSortCapitalsFirst) {
    CardsManager m;
    m.files.writeCards("QUIL.DAT", {"Adams"});
    m.press({Key::alt('A')});
    m.enterFields({"adams", "", "", "", "", "", ""});
    m.press({Key::alt('A')});
    m.enterFields({"ADAMS", "", "", "", "", "", ""});
    m.start();

    auto records = m.records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(cardfile::trimTrailingSpaces(records[0].field(Field::Name)), "ADAMS");
    EXPECT_EQ(cardfile::trimTrailingSpaces(records[1].field(Field::Name)), "Adams");
    EXPECT_EQ(cardfile::trimTrailingSpaces(records[2].field(Field::Name)), "adams");
    // Every spelling matches "ADAMS" once case is set aside: the first probe wins.
    EXPECT_EQ(m.state().currentCard, 2);
}

TEST(ModifyCard, TypedFieldsReplaceTheStoredOnesAndEmptyEntriesKeepThem) {
    CardsManager m;
    m.files.writeCards("QUIL.DAT", {"ADAMS", "BAKER", "CLARK"});
    m.press({keys::kDown, Key::alt('M')});
    m.enterFields({"", "9 NEW ROAD", "", "", "", "", " "});
    m.start();

    // End marks in light red on blue while the fields are entered; the typed
    // text in light red over the card on show.
    const auto& entering = m.screenAtKey(2);
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entering.cell(2, kRows[i], kColumns[i] + kWidths[i]),
                  (platform::Cell{'|', colours(12, 1)}));
        // Afterwards blue on blue; the name's mark is under the card number shown after it.
        if (i > 0) {
            EXPECT_EQ(m.cell(kRows[i], kColumns[i] + kWidths[i]),
                      (platform::Cell{'|', colours(1, 1)}));
        }
    }
    EXPECT_EQ(entering.text(2, 15, 12, 5), "BAKER");  // no placeholders
    EXPECT_EQ(m.screenAtKey(4).cell(2, 16, 12), (platform::Cell{'9', colours(12, 1)}));

    CardRecord expected = namedCard("BAKER");
    expected.setField(Field::Address, "9 NEW ROAD");
    expected.setField(Field::Note, " ");
    EXPECT_EQ(m.records(), (std::vector{namedCard("ADAMS"), expected, namedCard("CLARK")}));
    EXPECT_EQ(m.state().searchKey, "BAKER    ");
    EXPECT_EQ(m.state().currentCard, 2);
    EXPECT_EQ(m.state().record, expected);
    EXPECT_EQ(m.text(16, 12, 30), expected.field(Field::Address));
    EXPECT_EQ(m.cell(16, 12).attr, colours(14, 1));
    EXPECT_FALSE(m.state().modifyMode);
}

TEST(ModifyCard, ANewNameMovesTheCardToItsPlaceAndShowsItThere) {
    CardsManager m;
    m.files.writeCards("QUIL.DAT", {"ADAMS", "BAKER", "CLARK"});
    m.press({Key::alt('M')});
    m.enterFields({"ZIMMER", "", "", "", "", "", ""});
    m.start();

    CardRecord renamed = namedCard("ADAMS");
    renamed.setField(Field::Name, "ZIMMER");
    EXPECT_EQ(m.records(), (std::vector{namedCard("BAKER"), namedCard("CLARK"), renamed}));
    EXPECT_EQ(m.state().currentCard, 3);
    EXPECT_EQ(m.text(15, 12, 6), "ZIMMER");
    EXPECT_EQ(m.text(16, 12, 10), "ADAMS ROAD");
}

TEST(ModifyCard, SevenEmptyLinesRewriteTheCardUnchanged) {
    CardsManager m;
    m.files.writeCards("QUIL.DAT", {"ADAMS", "BAKER", "CLARK"});
    std::string before = m.files.fileBytes("QUIL.DAT");
    m.press({keys::kEnd, Key::alt('M')});
    m.enterFields(kNoFields);
    m.start();

    EXPECT_EQ(m.files.fileBytes("QUIL.DAT"), before);
    EXPECT_EQ(m.state().searchKey, "CLARK    ");
    EXPECT_EQ(m.state().currentCard, 3);
    EXPECT_TRUE(m.keys.timedWaits.empty());
}

TEST(ModifyCard, WithNineLeadingCharactersSharedTheFirstCardTheHalvingMeetsIsShown) {
    CardsManager m;
    m.files.writeCards("QUIL.DAT", {"JOHNSTONE ALAN", "JOHNSTONE BETH", "JOHNSTONE CARL",
                                    "JOHNSTONE DORA", "JOHNSTONE EMMA"});
    m.press({keys::kEnd, Key::alt('M')});
    m.enterFields({"", "", "", "", "", "", "MOVED"});
    m.start();

    EXPECT_EQ(m.state().searchKey, "JOHNSTONE");
    auto records = m.records();
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[4].field(Field::Note).substr(0, 5), "MOVED");
    // Card 5 was modified; the first probe, card 3, already matches.
    EXPECT_EQ(m.state().currentCard, 3);
    EXPECT_EQ(m.text(15, 12, 14), "JOHNSTONE CARL");
}

TEST(CardEntry, BlanksBeforeANameAreDroppedSoTheCardIsNoEmptyRecord) {
    CardsManager m;
    m.files.writeCards("QUIL.DAT", {"ADAMS", "CLARK"});
    m.press({Key::alt('A')});
    m.enterFields({"   BAKER", "", "", "", "", "", ""});
    m.press({keys::kHome, Key::alt('M')});
    m.enterFields({"  ZED", "", "", "", "", "", ""});
    // Blanks alone are an empty entry: the name stays.
    m.press({keys::kHome, Key::alt('M')});
    m.enterFields({"    ", "", "", "", "", "", ""});
    m.start();

    CardRecord zed = namedCard("ADAMS");
    zed.setField(Field::Name, "ZED");
    EXPECT_EQ(m.records(), (std::vector{cardOf({"BAKER"}), namedCard("CLARK"), zed}));
    EXPECT_EQ(m.state().currentCard, 1);
    EXPECT_EQ(m.text(15, 12, 5), "BAKER");
}

struct TypedPhone {
    const char* what;
    std::string typed;
    std::string stored;
    int bells;
};

TEST(CardEntry, APhoneIsStoredWithoutItsSeparatorsWhenLongerThanItsFieldAndNeverCut) {
    const TypedPhone cases[] = {
        {"fits as typed", "555-0100", "555-0100", 0},
        {"fits at 14", "(202) 555-0199", "(202) 555-0199", 0},
        {"15 typed, 11 without separators", "+1 202 555 0199", "+12025550199", 0},
        {"a 15th digit is refused", "123456789012345", "12345678901234", 1},
        {"separators are taken past 14 digits, digits are not", "+49 (0) 30 1234 56789 0",
         "+4903012345678", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CardsManager m;
        m.enterFields({"BAKER", "", "", "", c.typed, "", ""});
        m.start();
        ASSERT_EQ(m.records().size(), 1u);
        EXPECT_EQ(cardfile::trimTrailingSpaces(m.records()[0].field(Field::Phone1)), c.stored);
        EXPECT_EQ(m.files.screen.bellCount(), c.bells);
        // The screen shows the number stored, nothing typed left after it.
        EXPECT_EQ(m.text(20, 18, 32), c.stored + std::string(32 - c.stored.size(), ' '));
    }
    // Modify card follows the same rule.
    CardsManager m;
    m.files.writeCards("QUIL.DAT", {"BAKER"});
    m.press({Key::alt('M')});
    m.enterFields({"", "", "", "", "", "+44 20 7946 0958", ""});
    m.start();
    EXPECT_EQ(cardfile::trimTrailingSpaces(m.records()[0].field(Field::Phone2)), "+442079460958");
}

TEST(ResumePoint, AnEmptyCardFileStartsAddCardAtOnce) {
    CardsManager m;
    m.files.writeCards("QUIL.DAT", {"ADAMS"});
    m.start();
    // Another card file, empty, comes in; browsing resumes with it.
    m.session.cardFile.close();
    m.session.cardFile.open("NEW.DAT");
    m.state().dataFile = "NEW.DAT";
    m.enterFields(kBaker);
    manager::resumeBrowsing(m.session);

    EXPECT_EQ(m.files.fileBytes("NEW.DAT"), cardOf(kBaker).bytes());
    EXPECT_EQ(m.state().cardCount, 1);
    EXPECT_EQ(m.state().currentCard, 1);
    EXPECT_EQ(m.text(15, 12, 5), "BAKER");
    EXPECT_EQ(m.files.fileBytes("QUIL.DAT"), cardFileBytes({"ADAMS"}));
}

}  // namespace
}  // namespace quendle::test
