// Export card and Import card: one card copied through memory, within the
// card file or into another one.
#include <gtest/gtest.h>

#include "tests/manager/cards/cards_fixture.h"

namespace quendle::test {
namespace {

using cardfile::CardRecord;
using platform::Key;
namespace keys = platform::keys;

// The message is 27 characters long, so on row 19 it fills columns 12 to 38, the two ends whose
// colours the import test checks.
const std::string kExportMessage = "RECORD AVAILABLE FOR IMPORT";

TEST(ExportCard, CopiesTheCardOnShowAtFullWidthAndSaysSo) {
    CardsManager m;
    m.files.writeCards("QUIL.DAT", {"ADAMS", "BAKER", "CLARK"});
    std::string bytes = m.files.fileBytes("QUIL.DAT");
    m.press({keys::kDown, Key::ctrl('E')});
    m.start();

    const CardRecord baker = namedCard("BAKER");
    for (cardfile::Field field : cardfile::kAllFields) {
        // The buffer is indexed by the field's number, and the comparison is with the field as the
        // record holds it, padding included, so a trimmed "BAKER" would fail here.
        EXPECT_EQ(m.state().exportBuffer[static_cast<std::size_t>(field)], baker.field(field));
    }
    EXPECT_EQ(m.text(19, 12, 27), kExportMessage);
    EXPECT_EQ(m.cell(19, 12).attr, colours(12, 1));
    EXPECT_EQ(m.state().currentCard, 2);
    EXPECT_EQ(m.text(15, 12, 5), "BAKER");
    EXPECT_EQ(m.files.fileBytes("QUIL.DAT"), bytes);
}

TEST(ImportCard, AddsTheExportedCardAndASecondImportAddsACardOfSpaces) {
    CardsManager m;
    m.files.writeCards("QUIL.DAT", {"ADAMS", "BAKER", "CLARK"});
    m.press({keys::kDown, Key::ctrl('E'), Key::ctrl('I')});
    m.start();

    EXPECT_EQ(m.records(), (std::vector{namedCard("ADAMS"), namedCard("BAKER"), namedCard("BAKER"),
                                        namedCard("CLARK")}));
    // The key is the exported name with its padding, 5 letters and 25 spaces. After the second
    // import it is "", because the name then comes from the emptied buffer.
    EXPECT_EQ(m.state().searchKey, "BAKER" + std::string(25, ' '));
    EXPECT_EQ(m.state().currentCard, 2);
    // Import empties the buffer once the card is added, which is why the next import adds a card
    // of spaces rather than a third BAKER.
    for (const auto& text : m.state().exportBuffer) EXPECT_EQ(text, "");
    EXPECT_EQ(m.text(19, 12, 27), std::string(27, ' '));
    EXPECT_EQ(m.cell(19, 12).attr, colours(1, 1));
    EXPECT_EQ(m.cell(19, 38).attr, colours(1, 1));

    // Tab is Ctrl-I.
    m.press({keys::kTab});
    // Resuming keeps the same session, so the second import sees the buffer exactly as the first
    // one left it.
    m.resume();
    EXPECT_EQ(m.records(), (std::vector{CardRecord(), namedCard("ADAMS"), namedCard("BAKER"),
                                        namedCard("BAKER"), namedCard("CLARK")}));
    EXPECT_EQ(m.state().searchKey, "");
    // The empty name matches the first card probed: (1 + 5) / 2.
    EXPECT_EQ(m.state().currentCard, 3);
}

TEST(ImportCard, AddsTheCardToTheCardFileOpenedSinceTheExport) {
    CardsManager m;
    m.files.writeCards("QUIL.DAT", {"ADAMS", "BAKER"});
    m.files.writeCards("OTHER.DAT", {"CLARK", "DAVIS"});
    std::string first = m.files.fileBytes("QUIL.DAT");
    m.press({keys::kDown, Key::ctrl('E')});
    m.start();

    // The test changes files by hand: besides the open file, the state's file name, card count and
    // current card must all be set to match it. The export buffer is left alone, since its
    // surviving the change is what is tested.
    m.session.cardFile.close();
    m.session.cardFile.open("OTHER.DAT");
    m.state().dataFile = "OTHER.DAT";
    m.state().cardCount = m.session.cardFile.cardCount();
    m.state().currentCard = 1;
    m.press({Key::ctrl('I')});
    m.resume();

    EXPECT_EQ(m.records("OTHER.DAT"),
              (std::vector{namedCard("BAKER"), namedCard("CLARK"), namedCard("DAVIS")}));
    // Only the newly opened file gains a card; the one exported from keeps its bytes.
    EXPECT_EQ(m.files.fileBytes("QUIL.DAT"), first);
    EXPECT_EQ(m.state().currentCard, 1);
    EXPECT_EQ(m.text(15, 12, 5), "BAKER");
}

}  // namespace
}  // namespace quendle::test
