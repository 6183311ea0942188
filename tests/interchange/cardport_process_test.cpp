// cardport run as a real process: sources and card files in; card file
// bytes, output, standard error and exit status out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/ordered_work.h"
#include "tests/interchange/import_fixtures.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace quendle::test {
namespace {

using interchange::bytesOf;
using interchange::record;
using Strings = std::vector<std::string>;

// Cards in name order, as a card file holds them, with what tends to break
// converters: commas, quotes, semicolons, backslashes, CP437 letters and box
// pieces, a second phone without a first, a full-width note.
std::string cardFileBytes() {
    // The names are in byte order, with the lowercase "box" after the capitals. An import writes
    // cards in that order, so the round trip can compare whole files. The literal after \xe1 is
    // split because the "e" that follows would otherwise be read as another hex digit.
    return bytesOf({
        record({"Lee, Ann", "1 Main St, Apt 4", "St. Louis", "MO", "555 0101", "555 0102",
                "likes \"tea\"; not coffee \\ ever"}),
        record({"M\x81ller, J\x81rgen",
                "Hauptstra\xe1"
                "e 1",
                "M\x81nchen", "BY", "", "089 1"}),
        record({"Smith,  John", "", "", "", "", "", std::string(40, '\xcd')}),
        record({"box \xc9\xcd\xbb", "", "", "", "", "", "\x01\x02\x1b\x7f\xff"}),
    });
}

// The parameter is a file name extension, from which cardport tells the format of the exported
// file.
class RoundTrip : public testing::TestWithParam<std::string> {};

TEST_P(RoundTrip, ExportThenImportGivesBackTheSameCards) {
    TempDir dir;
    const std::string original = cardFileBytes();
    // Deleted and empty records are no cards to take out.
    writeFile(dir / "CARDS.DAT", original + bytesOf({record({"~", "GONE"}), record({})}));
    // The extension selects the format on export. For standard output there is no name to go by,
    // so --to is given below, where "vcf" has to be spelled "vcard".
    const std::string out = "out." + GetParam();
    auto exported = cardport(dir, {"export", "CARDS.DAT", out});
    EXPECT_EQ(exported.status, 0) << exported.err;
    // Six records are in the file; the deleted one, marked "~", and the empty one are passed over
    // without a message.
    EXPECT_EQ(exported.err, "cardport: 4 cards exported\n");
    auto imported = cardport(dir, {"import", out, "BACK.DAT"});
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.err,
              "cardport: 4 cards added, 0 already present, 0 fields shortened, 0 properties not "
              "kept, 0 characters replaced\n");
    // BACK.DAT did not exist, so it holds the imported cards alone and must equal the four
    // original records, without the two that were skipped.
    EXPECT_EQ(readFile(dir / "BACK.DAT"), original);

    // To standard output, the format named, and back in told by the content.
    auto piped = cardport(
        dir, {"export", "--to", GetParam() == "vcf" ? "vcard" : GetParam(), "CARDS.DAT", "-"});
    EXPECT_EQ(piped.out, readFile(dir / out));
    // The name has no extension, which leaves the content as the one clue to the format.
    writeFile(dir / "contacts", piped.out);
    EXPECT_EQ(cardport(dir, {"import", "contacts", "AGAIN.DAT"}).status, 0);
    EXPECT_EQ(readFile(dir / "AGAIN.DAT"), original);
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip, testing::Values("vcf", "csv", "json"));

const std::string kTwoCards =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann;;;\r\nTEL:555\r\nEMAIL:a@example.org\r\n"
    "NOTE:a note longer than the forty bytes of the note field\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Do\xc4\x9f"
    "an\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL:nobody@example.org\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nBDAY:2000-01-01\r\nEND:VCARD\r\n";

TEST(CardportImport, SummaryAndCardByCardReport) {
    TempDir dir;
    writeFile(dir / "in.vcf", kTwoCards);
    auto r = cardport(dir, {"import", "--verbose", "in.vcf", "CARDS.DAT"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    // The summary is pinned word for word, singular forms included ("1 field", "1 card"); the next
    // test covers the plurals.
    EXPECT_EQ(r.err,
              "in.vcf:1: Lee, Ann: shortened note; not kept EMAIL\n"
              "in.vcf:8: Dogan: 1 character replaced\n"
              "in.vcf:12: nobody@example.org: named from its e-mail address\n"
              "in.vcf:16: no name, left out\n"
              "cardport: 3 cards added, 0 already present, 1 field shortened, 2 properties not "
              "kept, 1 character replaced, 1 card without a name named from its organisation, "
              "e-mail or number, 1 card without a name left out\n");
    // The cards are in byte order of their names, not in source order, so "nobody" comes last. The
    // note is cut at exactly 40 bytes, in the middle of "the", and the letter CP437 lacks has
    // become a plain "g".
    EXPECT_EQ(readFile(dir / "CARDS.DAT"),
              bytesOf({record({"Dogan"}),
                       record({"Lee, Ann", "", "", "", "555", "",
                               "a note longer than the forty bytes of th"}),
                       record({"nobody@example.org"})}));
}

TEST(CardportImport, TheSameSourceTwiceChangesNothing) {
    TempDir dir;
    writeFile(dir / "in.vcf", kTwoCards);
    ASSERT_EQ(cardport(dir, {"import", "in.vcf", "CARDS.DAT"}).status, 0);
    const std::string once = readFile(dir / "CARDS.DAT");
    // Given twice, the source doubles each count: 3 cards make 6 already present, and 1 shortened
    // field makes 2. The cards must be compared as they are stored, after shortening and
    // replacing, or the long note would look new on each import.
    auto r = cardport(dir, {"import", "in.vcf", "in.vcf", "CARDS.DAT"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(
        r.err.ends_with("cardport: 0 cards added, 6 already present, 2 fields shortened, 4 "
                        "properties not kept, 2 characters replaced, 2 cards without "
                        "a name named from its organisation, e-mail or number, 2 cards "
                        "without a name left out\n"))
        << r.err;
    EXPECT_EQ(readFile(dir / "CARDS.DAT"), once);
}

TEST(CardportImport, BadInputWritesNothing) {
    // Each case gives the sources to write and the one error line expected before "nothing
    // written". The binary sample passes its length, 6, because a string built from the literal
    // alone would end at the first NUL.
    struct Case {
        const char* what;
        Strings files;  // name, bytes, name, bytes ...; no bytes: the file is there already
        std::string err;
    } cases[] = {
        {"a vCard without END",
         {"a.vcf", "BEGIN:VCARD\nFN:A\n"},
         "cardport: a.vcf:1: vCard without END:VCARD\n"},
        {"an open quote",
         {"a.csv", "Name,Note\nAnn,\"open\n"},
         "cardport: a.csv:2: a quote out of place, or a quoted field not closed\n"},
        {"invalid UTF-8",
         {"a.json", "[{\"name\": \"\xff\"}]"},
         "cardport: a.json:1: invalid UTF-8\n"},
        {"a binary file",
         {"a.vcf", std::string("\x7f"
                               "ELF\0\0",
                               6)},
         "cardport: a.vcf:1: binary data (a NUL byte), not text\n"},
        {"a good source before a bad one",
         {"good.vcf", "BEGIN:VCARD\nFN:New\nEND:VCARD\n", "bad.csv", "Name\n\"x"},
         "cardport: bad.csv:2: a quote out of place, or a quoted field not closed\n"},
        {"a missing source", {}, "cardport: none.vcf: No such file or directory\n"},
        {"the card file itself",
         {"./CARDS.DAT", ""},
         "cardport: ./CARDS.DAT: the card file itself is no source\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        writeFile(dir / "CARDS.DAT", bytesOf({record({"KEEP"})}));
        Strings args = {"import"};
        // Steps through name and bytes in pairs. Writing i + 1 < size() rather than i < size() - 1
        // matters for the empty list, where the unsigned subtraction would wrap round.
        for (std::size_t i = 0; i + 1 < c.files.size(); i += 2) {
            // Empty bytes mean that the file is not written, only named. "./CARDS.DAT" relies on
            // this: writing it would wipe the card file the case is about.
            if (!c.files[i + 1].empty()) writeFile(dir / c.files[i], c.files[i + 1]);
            args.push_back(c.files[i]);
        }
        if (c.files.empty()) args.push_back("none.vcf");
        args.push_back("CARDS.DAT");
        auto r = cardport(dir, args);
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.err, c.err + "cardport: nothing written\n") << c.what;
        // In the case of a good source before a bad one, this shows that all sources are read
        // before the card file is touched: the card "New" must not have gone in.
        EXPECT_EQ(readFile(dir / "CARDS.DAT"), bytesOf({record({"KEEP"})})) << c.what;
    }
}

TEST(Cardport, SymbolicLinksStayAndTheFilesTheyLeadToAreReplaced) {
    TempDir dir;
    std::filesystem::create_directory(dir / "real");
    writeFile(dir / "real" / "CARDS.DAT", bytesOf({record({"BOB"})}));
    // The target is relative, so it is resolved from the folder of the link. Renaming a new file
    // over LINK.DAT itself would turn the link into a plain file and leave real/CARDS.DAT with the
    // old cards.
    std::filesystem::create_symlink("real/CARDS.DAT", dir / "LINK.DAT");
    writeFile(dir / "in.vcf", "BEGIN:VCARD\nFN:Al\nEND:VCARD\n");
    EXPECT_EQ(cardport(dir, {"import", "in.vcf", "LINK.DAT"}).status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "LINK.DAT"));
    EXPECT_EQ(readFile(dir / "real" / "CARDS.DAT"), bytesOf({record({"Al"}), record({"BOB"})}));

    // The same rule for the destination of an export: the old content behind the link is replaced
    // and the link stays.
    writeFile(dir / "real" / "out.csv", "old");
    std::filesystem::create_symlink("real/out.csv", dir / "out.csv");
    EXPECT_EQ(cardport(dir, {"export", "LINK.DAT", "out.csv"}).status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "out.csv"));
    EXPECT_EQ(
        readFile(dir / "real" / "out.csv"),
        "Name,Address,City,State,Postal Code,Phone 1,Phone 2,Note\r\nAl,,,,,,,\r\nBOB,,,,,,,\r\n");
}

TEST(CardportImport, ADiskFailureWritesNothing) {
    TempDir dir;
    writeFile(dir / "CARDS.DAT", bytesOf({record({"KEEP"})}));
    writeFile(dir / "in.vcf", "BEGIN:VCARD\nFN:New\nEND:VCARD\n");
    // strace makes every fsync of the program fail with EIO, so the failure comes after the
    // sources have been read and merged. Its own log goes to /dev/null to keep it out of the
    // standard error checked below.
    ProgramRun run;
    run.args = {"import", "in.vcf", "CARDS.DAT"};
    run.cwd = dir.path();
    // The new card file cannot be made to reach the disk.
    run.wrapper = {"strace", "-f", "-o", "/dev/null", "-e", "inject=fsync:error=EIO"};
    auto r = runProgram("cardport", run);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Input/output error\ncardport: nothing written\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(readFile(dir / "CARDS.DAT"), bytesOf({record({"KEEP"})}));
    // A temporary file left behind after the failure would show up in this listing. The names are
    // sorted because a directory is listed in no fixed order.
    Strings left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (Strings{"CARDS.DAT", "in.vcf"}));
}

TEST(CardportImport, AVdirIsEveryVcfFileInIt) {
    TempDir dir;
    std::filesystem::create_directory(dir / "book");
    writeFile(dir / "book" / "b.vcf", "BEGIN:VCARD\nFN:Bea\nEND:VCARD\n");
    // The extension in capitals must count as well, while notes.txt must be passed over without an
    // error.
    writeFile(dir / "book" / "a.VCF", "BEGIN:VCARD\nFN:Al\nEND:VCARD\n");
    writeFile(dir / "book" / "notes.txt", "not a card");
    auto r = cardport(dir, {"import", "book", "CARDS.DAT"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(dir / "CARDS.DAT"), bytesOf({record({"Al"}), record({"Bea"})}));
}

// Collects the UID values in the order of the cards. The search string is 6 characters long and
// begins with the line end, so "UID:" inside another value does not match. With a match at 10 and
// the next line end at 52, the value starts at 16 and has 52 - 10 - 6 = 36 characters, the length
// of a UUID.
Strings uidsOf(const std::string& vcards) {
    Strings uids;
    for (auto at = vcards.find("\r\nUID:"); at != std::string::npos;
         at = vcards.find("\r\nUID:", at + 1)) {
        uids.push_back(vcards.substr(at + 6, vcards.find("\r\n", at + 6) - at - 6));
    }
    return uids;
}

TEST(CardportExport, UidsKeepToTheNameAndThePlaceAmongItsNamesakes) {
    TempDir dir;
    writeFile(dir / "CARDS.DAT", bytesOf({record({"ANN", "", "", "", "1"}),
                                          record({"ANN", "", "", "", "2"}), record({"BOB"})}));
    // The two ANN cards differ in their phone numbers alone, yet need separate UIDs, or a reader
    // of the export would take them for one contact.
    const Strings before = uidsOf(cardport(dir, {"export", "CARDS.DAT"}).out);
    ASSERT_EQ(before.size(), 3u);
    EXPECT_NE(before[0], before[1]);
    EXPECT_NE(before[1], before[2]);
    // The same in every build and run: servers and vdirs keep them.
    EXPECT_EQ(before[2], "e8290515-879d-8ed6-b311-b867645cd553");
    // Addresses and a phone number change while names and places stay, so the UIDs must not move:
    // an edited card remains the same contact to whoever imported it before.
    writeFile(dir / "CARDS.DAT", bytesOf({record({"ANN", "NEW ADDRESS", "", "", "9"}),
                                          record({"ANN", "", "", "", "2"}), record({"BOB", "X"})}));
    EXPECT_EQ(uidsOf(cardport(dir, {"export", "CARDS.DAT"}).out), before);
    // Out of name order, the cards of a name are still told apart by their place.
    writeFile(dir / "CARDS.DAT", bytesOf({record({"ANN"}), record({"BOB"}), record({"ANN"})}));
    // The export follows the file order, so the UID of BOB is now in the middle. The last record
    // is the second ANN and gets the UID the second ANN had before.
    EXPECT_EQ(uidsOf(cardport(dir, {"export", "CARDS.DAT"}).out),
              (Strings{before[0], before[2], before[1]}));
}

// A card file of many blocks is written side by side, block by block: what
// comes out must be what one writer alone writes, namesakes whose run crosses
// a block included.
TEST(CardportExport, ALargeCardFileGoesOutAsOneWriterAloneWritesIt) {
    // One processor writes every file with one writer: nothing to compare.
    if (platform::processorsAtHand() < 2) GTEST_SKIP() << "one processor at hand";
    TempDir dir;
    std::vector<cardfile::CardRecord> inOrder;
    for (int i = 0; i < 9000; ++i) {
        char name[32];
        // i / 3 gives three cards in a row the same name: cards 0 to 2 are all "Name 00000, Ann".
        // The padding with zeros makes byte order agree with the order of the numbers.
        std::snprintf(name, sizeof name, "Name %05d, Ann", i / 3);
        inOrder.push_back(record({name, std::to_string(i) + " Main St", "Springfield", "IL 62701",
                                  "555 " + std::to_string(i)}));
        // Nine deleted and nine nameless records are scattered through the file. They make the
        // number of cards differ from the number of records, and the nameless ones put messages
        // with card numbers on standard error.
        if (i % 1000 == 500) inOrder.push_back(record({"~", "GONE"}));
        if (i % 1000 == 700) inOrder.push_back(record({"", "1 Nameless Way"}));
    }
    // Reversed, the names fall instead of rising, though cards of one name still stand together.
    const std::vector<cardfile::CardRecord> outOfOrder(inOrder.rbegin(), inOrder.rend());
    for (const auto& cards : {inOrder, outOfOrder}) {
        writeFile(dir / "CARDS.DAT", bytesOf(cards));
        for (const char* format : {"vcard", "csv", "json"}) {
            ProgramRun run;
            run.args = {"export", "--to", format, "CARDS.DAT"};
            run.cwd = dir.path();
            const auto together = runProgram("cardport", run);
            // Pinned to one processor, the same command runs with a single writer. The wrapper is
            // set after the first run, which must have all processors at hand.
            run.wrapper = {"taskset", "-c", "0"};
            const auto alone = runProgram("cardport", run);
            EXPECT_EQ(together.status, 0) << together.err;
            // The messages must agree as well: card numbers count from the start of the file, not
            // of a block, and must come out in file order.
            EXPECT_EQ(together.err, alone.err) << format;
            // Two outputs that are both empty or cut short would be equal; the lower limit of
            // 360000 bytes rules that out.
            EXPECT_GT(together.out.size(), 9000u * 40) << format;
            // A plain comparison inside EXPECT_TRUE keeps a mismatch from printing both large
            // outputs.
            EXPECT_TRUE(together.out == alone.out) << format;
        }
    }
}

TEST(CardportExport, FailuresLeaveFilesAsTheyWere) {
    TempDir dir;
    writeFile(dir / "CARDS.DAT", bytesOf({record({"ANN"})}));
    auto missing = cardport(dir, {"export", "NONE.DAT", "out.vcf"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "cardport: NONE.DAT: No such file or directory\n");
    // Export must not create a missing card file, as an import does for its destination.
    EXPECT_FALSE(std::filesystem::exists(dir / "NONE.DAT"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out.vcf"));

    // The destination is spelled differently from the card file, so comparing the two names as
    // text would not find that they are the same file.
    auto itself = cardport(dir, {"export", "--to", "csv", "CARDS.DAT", "./CARDS.DAT"});
    EXPECT_EQ(itself.status, 1);
    EXPECT_EQ(itself.err, "cardport: ./CARDS.DAT: the destination is the card file itself\n");
    EXPECT_EQ(readFile(dir / "CARDS.DAT"), bytesOf({record({"ANN"})}));

    // Standard output that takes nothing is a failure, not "1 card exported".
    ProgramRun full;
    full.args = {"export", "CARDS.DAT"};
    full.cwd = dir.path();
    // The wrapper comes before the program and its arguments, so the shell sees the program as $0
    // and the rest as $@. A write to /dev/full fails with "No space left on device", and exec
    // makes the exit status that of cardport itself.
    full.wrapper = {"sh", "-c", "exec \"$0\" \"$@\" >/dev/full"};
    auto noRoom = runProgram("cardport", full);
    EXPECT_EQ(noRoom.status, 1);
    EXPECT_EQ(noRoom.err, "cardport: standard output: No space left on device\n");
}

TEST(Cardport, AFileOfAnotherKindGivenAsTheCardFileIsRefused) {
    TempDir dir;
    const std::string vcard = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nEND:VCARD\r\n";
    writeFile(dir / "in.vcf", vcard);
    // The kind is the word expected in the refusal, for files that would otherwise be read as card
    // records.
    struct Case {
        const char* file;
        std::string bytes;
        const char* kind;
    } cases[] = {
        {"contacts.vcf", vcard, "vCard"},
        {"contacts.csv", "Name,Phone\r\nAnn Lee,555 0101\r\nBob Ray,555 0102\r\n", "CSV"},
        {"contacts.json", "[\n{\"name\": \"Ann Lee\"}\n]\n", "JSON"},
        // Line ends past the first card's name, and none at all.
        {"wide.csv",
         "Given Name,Family Name,Nickname,Birthday,Notes,E-mail 1 - Value,Phone 1 - Value,"
         "Address 1 - Street,Address 1 - City,Address 1 - Region,Organization 1 - Name\r\n"
         "Ann,Lee,,,,ann@example.org,555 0101,1 Main St,Springfield,IL,Acme\r\n",
         "CSV"},
        {"line.json", "[{\"name\": \"Ann Lee\", \"phone1\": \"555 0101\"}]", "JSON"},
    };
    for (const auto& c : cases) {
        // All cases share one folder, so the checks that out.vcf and vdir do not exist also cover
        // the turns before.
        writeFile(dir / c.file, c.bytes);
        const std::string refusal = "cardport: " + std::string(c.file) + " is a " + c.kind +
                                    " file, not a card file; to bring its cards in: cardport "
                                    "import " +
                                    c.file + " CARDFILE\n";
        auto exported = cardport(dir, {"export", c.file, "out.vcf"});
        EXPECT_EQ(exported.status, 1) << c.file;
        EXPECT_EQ(exported.out, "");
        EXPECT_EQ(exported.err, refusal);
        auto synced = cardport(dir, {"sync", c.file, "vdir"});
        EXPECT_EQ(synced.status, 1) << c.file;
        EXPECT_EQ(synced.err, refusal);
        // Here the source is good and the card file is at fault. Import adds its closing "nothing
        // written" line, which export and sync do not.
        auto imported = cardport(dir, {"import", "in.vcf", c.file});
        EXPECT_EQ(imported.status, 1) << c.file;
        EXPECT_EQ(imported.err, refusal + "cardport: nothing written\n");
        EXPECT_EQ(readFile(dir / c.file), c.bytes) << c.file;
        EXPECT_FALSE(std::filesystem::exists(dir / "out.vcf"));
        EXPECT_FALSE(std::filesystem::exists(dir / "vdir"));
        // Named with the blanks DOS drops around a name, it is the same file.
        auto blanked = cardport(dir, {"import", "in.vcf", std::string(" ") + c.file});
        EXPECT_EQ(blanked.status, 1) << c.file;
        EXPECT_EQ(readFile(dir / c.file), c.bytes) << c.file;
    }
    // A card whose name begins with "[" is a card all the same.
    writeFile(dir / "CARDS.DAT", bytesOf({record({"[Work] Lee, Ann"}), record({"{Home}"})}));
    EXPECT_EQ(cardport(dir, {"export", "CARDS.DAT", "out.json"}).status, 0);
}

TEST(CardportImport, StandardInputIsASource) {
    TempDir dir;
    ProgramRun run;
    run.args = {"import", "-", "CARDS.DAT"};
    run.cwd = dir.path();
    run.input = kTwoCards;
    auto r = runProgram("cardport", run);
    EXPECT_EQ(r.status, 0) << r.err;
    // Without --verbose, the card named from its e-mail address is still reported, because its
    // name was made up; the other three lines of the verbose report are gone. The source appears
    // as "standard input", with line numbers as for a file.
    EXPECT_EQ(r.err,
              "standard input:12: nobody@example.org: named from its e-mail address\n"
              "cardport: 3 cards added, 0 already present, 1 field shortened, 2 properties not "
              "kept, 1 character replaced, 1 card without a name named from its organisation, "
              "e-mail or number, 1 card without a name left out\n");
    writeFile(dir / "in.vcf", kTwoCards);
    EXPECT_EQ(cardport(dir, {"import", "in.vcf", "FILE.DAT"}).status, 0);
    // A pipe and a file with the same bytes must give the same card file.
    EXPECT_EQ(readFile(dir / "CARDS.DAT"), readFile(dir / "FILE.DAT"));
    // CSV and JSON are told by their content there too.
    run.args = {"import", "-", "CSV.DAT"};
    run.input = "Name,Phone 1\r\n\"Lee, Ann\",555\r\n";
    EXPECT_EQ(runProgram("cardport", run).status, 0);
    EXPECT_EQ(readFile(dir / "CSV.DAT"), bytesOf({record({"Lee, Ann", "", "", "", "555"})}));
}

TEST(CardportExport, NamesGoOutInDisplayOrderAndACardWithoutOneIsTold) {
    TempDir dir;
    // The third record has an address but no name and is reported by its place in the file. The
    // fourth is wholly empty and is skipped in silence, so two of four records go out.
    writeFile(dir / "CARDS.DAT",
              bytesOf({record({"  Basinger, Kim", "1 Main St"}), record({"Adam Glacius"}),
                       record({"", "an address, no name"}), record({})}));
    auto r = cardport(dir, {"export", "CARDS.DAT", "-"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "cardport: CARDS.DAT: card 3: no name, left out\ncardport: 2 cards exported\n");
    // The blanks before the name are dropped and the comma splits it: "Basinger, Kim" is shown as
    // "Kim Basinger", with family and given name apart in N. "Adam Glacius" has no comma to split
    // at, so N stays empty.
    EXPECT_NE(r.out.find("\r\nFN:Kim Basinger\r\nN:Basinger;Kim;;;\r\nADR:;;1 Main St;;;;\r\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\r\nFN:Adam Glacius\r\nN:;;;;\r\n"), std::string::npos) << r.out;
    // No destination is given, which means standard output, as "-" does. CSV keeps the family name
    // first and quotes the field because of its comma.
    auto csv = cardport(dir, {"export", "--to", "csv", "CARDS.DAT"});
    EXPECT_NE(csv.out.find("\r\n\"Basinger, Kim\",1 Main St,"), std::string::npos) << csv.out;
}

TEST(Cardport, UsageErrorsExitWith2) {
    TempDir dir;
    // No command, an unknown command, a missing operand, an unknown format, an option without its
    // value, a format that export does not take, too many operands, and an option that belongs to
    // import. Status 2 sets these apart from status 1 for work that failed.
    for (const Strings& args :
         {Strings{}, Strings{"merge", "a", "b"}, Strings{"import", "a.vcf"},
          Strings{"import", "--from", "xml", "a", "B.DAT"},
          Strings{"import", "a", "B.DAT", "--from"}, Strings{"export", "--to", "vdir", "A.DAT"},
          Strings{"export", "A.DAT", "b", "c"}, Strings{"export", "--verbose", "A.DAT"}}) {
        auto r = cardport(dir, args);
        EXPECT_EQ(r.status, 2) << testing::PrintToString(args);
        EXPECT_NE(r.err.find("Usage: cardport import"), std::string::npos);
    }
    // Arguments are checked before any file is opened for writing, so not even an empty card file
    // appears.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(Cardport, HelpAndVersion) {
    TempDir dir;
    auto help = cardport(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: cardport import")) << help.out;
    auto version = cardport(dir, {"--version"});
    EXPECT_EQ(version.status, 0);
    // The version is written out here, so a new version has to be entered in this line too.
    EXPECT_EQ(version.out, "cardport (quendle) 1.0.0\n");
}

}  // namespace
}  // namespace quendle::test
