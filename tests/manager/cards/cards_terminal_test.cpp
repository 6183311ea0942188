// The real quendle in a pseudo-terminal under tmux: a new user's first cards.
#include <gtest/gtest.h>

#include "tests/manager/cards/cards_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace quendle::test {
namespace {

// The shaded placeholder block as the terminal shows it.
const std::string kPlaceholders = "\u2592\u2592\u2592\u2592\u2592";

// Enter is sent for each of the seven fields, even an empty one, so the entries stay in step with
// the card's fields.
void enterCard(TmuxSession& tmux, const CardFields& fields) {
    for (const auto& text : fields) {
        if (!text.empty()) tmux.type(text);
        tmux.keys("Enter");
    }
}

TEST(CardsInTerminal, ANewUserAddsThreeCardsFindsOneAndModifiesIt) {
    // The macro returns from the test, so nothing below runs without tmux.
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir dir;
    const CardFields morgan{"MORGAN", "12 HIGH ST", "BOSTON", "MA", "555-0100", "", "COUSIN"};
    const CardFields wilson{"WILSON", "3 PARK LANE", "DENVER", "CO", "555-0111", "555-0112", ""};
    const CardFields adams{"ADAMS", "40 BAY RD", "MIAMI", "FL", "", "", "DENTIST"};
    TmuxSession tmux(dir.path());

    // An empty directory: the card manager asks for the first card at once.
    ASSERT_TRUE(tmux.waitFor(kPlaceholders)) << tmux.screen();
    enterCard(tmux, morgan);
    // The space after the number keeps a longer one that begins with 1, such as 10, from matching.
    ASSERT_TRUE(tmux.waitFor("CARDS:  1 ")) << tmux.screen();
    // The cards go in as MORGAN, WILSON, ADAMS, which is not name order, so the file compared
    // below is right only if it was sorted.
    for (const auto* card : {&wilson, &adams}) {
        tmux.keys("M-a");
        // The program runs on its own, so the test waits for the entry form before typing; keys
        // sent sooner might not land in the fields.
        ASSERT_TRUE(tmux.waitFor(kPlaceholders)) << tmux.screen();
        enterCard(tmux, *card);
    }
    ASSERT_TRUE(tmux.waitFor("CARDS:  3 ")) << tmux.screen();
    ASSERT_TRUE(tmux.waitFor("40 BAY RD")) << tmux.screen();

    tmux.keys("M-f");
    ASSERT_TRUE(tmux.waitFor("NAME?")) << tmux.screen();
    // Three small letters are enough to find MORGAN: the search takes the start of a name and
    // ignores case.
    tmux.type("mor");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.waitFor("12 HIGH ST")) << tmux.screen();
    EXPECT_NE(tmux.row(15).find("MORGAN"), std::string::npos) << tmux.screen();
    EXPECT_EQ(tmux.row(23).find("NAME?"), std::string::npos) << tmux.screen();

    tmux.keys("M-m");
    ASSERT_TRUE(tmux.waitFor("|")) << tmux.screen();
    // On a modify, Enter alone keeps a field. Only the second text is given, so only the address
    // differs from the card first entered.
    enterCard(tmux, {"", "77 OAK AVE", "", "", "", "", ""});
    CardFields modified = morgan;
    modified[1] = "77 OAK AVE";
    const std::string sorted = bytesOf({cardOf(adams), cardOf(modified), cardOf(wilson)});
    // The file is written by another process, so its bytes are waited for rather than read once.
    EXPECT_TRUE(waitForFile(dir / "QUIL.DAT", sorted)) << tmux.screen();
    ASSERT_TRUE(tmux.waitFor("77 OAK AVE")) << tmux.screen();
    EXPECT_NE(tmux.row(15).find("MORGAN"), std::string::npos) << tmux.screen();

    tmux.keys("M-x");
    ASSERT_TRUE(tmux.waitFor("EXIT 0")) << tmux.screen();
    // Read again after the program has ended, to show that leaving it changes nothing in the file.
    EXPECT_EQ(readFile(dir / "QUIL.DAT"), sorted);
}

// What cardport makes of the same letters, imported from a vCard.
std::string nameCardportWrites(const TempDir& dir, const std::string& name) {
    // Written to its own input and card file, so the QUIL.DAT of the running card manager is not
    // disturbed.
    writeFile(dir / "in.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:" + name + "\r\nEND:VCARD\r\n");
    ProgramRun run;
    run.args = {"import", "in.vcf", "OTHER.DAT"};
    run.cwd = dir.path();
    const auto result = runProgram("cardport", run);
    // An ASSERT macro cannot be used here, since it returns without a value and this function
    // returns a string.
    EXPECT_EQ(result.status, 0) << result.err;
    return std::string(cardfile::trimTrailingSpaces(
        cardfile::CardRecord(readFile(dir / "OTHER.DAT")).field(cardfile::Field::Name)));
}

TEST(CardsInTerminal, TypedLettersOutsideCp437ArriveAsCardportWritesThem) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir dir;
    TmuxSession tmux(dir.path());
    ASSERT_TRUE(tmux.waitFor(kPlaceholders)) << tmux.screen();
    // Blanks before the name, letters CP437 lacks and ones it has, a number
    // longer than its field with its separators.
    enterCard(tmux, {"  \u0106evap\u010di\u0107i \u0141\u00f3d\u017a", "Stra\u00dfe 1", "", "",
                     "+1 202 555 0199", "", "\u0152uvre \u20ac5"});
    const std::string expected =
        bytesOf({cardOf({"Cevapcici L\xa2"
                         "dz",
                         "Stra\xe1"
                         "e 1",
                         "", "", "+12025550199", "", "OEuvre EUR5"})});
    EXPECT_TRUE(waitForFile(dir / "QUIL.DAT", expected)) << tmux.screen();
    ASSERT_TRUE(tmux.waitFor("Cevapcici L\u00f3dz")) << tmux.screen();
    // The number as stored, no typed digit left after it.
    EXPECT_NE(tmux.row(20).find("+12025550199" + std::string(20, ' ') + "\u2502"),
              std::string::npos)
        << tmux.screen();
    // Both programs must store the same name for the same letters; the blanks in front are left
    // out here.
    EXPECT_EQ(nameCardportWrites(dir, "\u0106evap\u010di\u0107i \u0141\u00f3d\u017a"),
              "Cevapcici L\xa2"
              "dz");
    tmux.keys("M-x");
    ASSERT_TRUE(tmux.waitFor("EXIT 0")) << tmux.screen();
}

}  // namespace
}  // namespace quendle::test
