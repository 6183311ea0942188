// divarn run as a real process: arguments and prompts in; output, standard
// error, exit status and the bytes of the files out.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/maint/maint_fixtures.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace quendle::test {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Runs the divarn program on a source card file and checks the two target files, the summary, the
// messages and the exit status. Live records that sort before the split name go to the first
// target, and the source must stay as it was. Names come from four arguments or, with no argument,
// from four prompts answered through standard input. Refused runs end with status 255 and must
// leave the directory as it was. The expected summaries are built by one helper, which one test
// backs up with the text written out in full.
const std::string kBanner = "Divarn V1.00 \n";
const std::string kUsage = "Usage: divarn <source> <target1> <target2> <split>\n";
// Each prompt is 20 characters wide, so substr(0, 20) is the first prompt and substr(0, 40) the
// first two. They run together because piped answers are not echoed and divarn adds no line break.
// A change to the width of a prompt breaks those cuts.
const std::string kPrompts =
    "       Source file:  First target file: Second target file:   Name to split at: ";

// The input matters only when args is empty, since divarn prompts only then.
ProgramResult divarn(const TempDir& dir, const Strings& args, const std::string& input = "") {
    ProgramRun run = runIn(dir.path(), args);
    run.input = input;
    return runProgram("divarn", run);
}

// What the summary says of one target. The first and last names follow file order, not sort order,
// and both are empty when the target got no record.
struct TargetSummary {
    int records;
    std::string first;
    std::string last;
};

// The target names are fixed, so this fits only runs that write T1.DAT and T2.DAT. recordsRead
// also counts deleted and empty records and can exceed the sum of the two targets: the case with
// six records has one card in each.
std::string summary(int recordsRead, const TargetSummary& t1, const TargetSummary& t2) {
    std::string text =
        "\nDivarn successfully completed - " + std::to_string(recordsRead) + " records split\n";
    for (auto [name, t] : {std::pair{"T1.DAT", t1}, std::pair{"T2.DAT", t2}}) {
        text += "File " + std::string(name) + ", " + std::to_string(t.records) + " records:\n";
        text += "  First name is " + t.first + "\n   Last name is " + t.last + "\n";
    }
    return text;
}

TEST(Divarn, SplitsAtTheFirstRecordThatReachesTheName) {
    TempDir dir;
    const std::string source = cards({"ADAMS BOB", "BAKER AL", "SMITH JO"});
    writeFile(dir / "SRC.DAT", source);
    ProgramResult r = divarn(dir, {"SRC.DAT", "T1.DAT", "T2.DAT", "BAKER"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, kBanner);
    // Written out rather than built by summary(), so that a mistake in the helper cannot hide the
    // same mistake in the program.
    EXPECT_EQ(r.out,
              "\nDivarn successfully completed - 3 records split\n"
              "File T1.DAT, 1 records:\n"
              "  First name is ADAMS BOB\n"
              "   Last name is ADAMS BOB\n"
              "File T2.DAT, 2 records:\n"
              "  First name is BAKER AL\n"
              "   Last name is SMITH JO\n");
    EXPECT_EQ(readFile(dir / "T1.DAT"), card("ADAMS BOB"));
    EXPECT_EQ(readFile(dir / "T2.DAT"), cards({"BAKER AL", "SMITH JO"}));
    // divarn copies, unlike trunsel, which rewrites its file in place.
    EXPECT_EQ(readFile(dir / "SRC.DAT"), source);
}

// One split with all its results; out is the complete standard output, not a part of it.
struct SplitCase {
    const char* what;
    std::string source;
    std::string splitName;
    std::string target1;
    std::string target2;
    std::string out;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.what;
}

class DivarnSplits : public testing::TestWithParam<SplitCase> {};

// Every case must succeed, even when one target gets no record at all.
TEST_P(DivarnSplits, WritesBothTargetsAndTheSummary) {
    const SplitCase& c = GetParam();
    TempDir dir;
    writeFile(dir / "SRC.DAT", c.source);
    ProgramResult r = divarn(dir, {"SRC.DAT", "T1.DAT", "T2.DAT", c.splitName});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, kBanner);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(readFile(dir / "T1.DAT"), c.target1);
    EXPECT_EQ(readFile(dir / "T2.DAT"), c.target2);
    EXPECT_EQ(readFile(dir / "SRC.DAT"), c.source);
}

const std::string kAbc = cards({"ADAMS BOB", "BAKER AL", "SMITH JO"});

// The comparison is by byte value. "smith" is above "SMITH JO" because lower-case letters follow
// upper-case ones in ASCII, so all three cards stay in the first target. The byte 0x82 must sort
// after "Z" (0x5A); as a signed char it would be negative and sort before it. A split name longer
// than the name field runs on into the address: with "5" there, "1 OAK" is below it, while "5 ELM"
// and "9 PINE" reach it.
INSTANTIATE_TEST_SUITE_P(
    Cases, DivarnSplits,
    testing::Values(
        SplitCase{"lower case sorts after every upper-case name", kAbc, "smith", kAbc, "",
                  summary(3, {3, "ADAMS BOB", "SMITH JO"}, {0, "", ""})},
        SplitCase{"every record at or after the name", kAbc, "ADAMS", "", kAbc,
                  summary(3, {0, "", ""}, {3, "ADAMS BOB", "SMITH JO"})},
        SplitCase{"an empty split name is reached at once", kAbc, "", "", kAbc,
                  summary(3, {0, "", ""}, {3, "ADAMS BOB", "SMITH JO"})},
        SplitCase{"trailing white space of the split name is dropped", kAbc, "BAKER \t\r\n",
                  card("ADAMS BOB"), cards({"BAKER AL", "SMITH JO"}),
                  summary(3, {1, "ADAMS BOB", "ADAMS BOB"}, {2, "BAKER AL", "SMITH JO"})},
        SplitCase{"deleted and empty records are counted and written nowhere",
                  kDeletedCard + kEmptyRecord + card("ADAMS BOB") + kDeletedCard +
                      card("SMITH JO") + kEmptyRecord,
                  "BAKER", card("ADAMS BOB"), card("SMITH JO"),
                  summary(6, {1, "ADAMS BOB", "ADAMS BOB"}, {1, "SMITH JO", "SMITH JO"})},
        SplitCase{"the second target stays current once reached",
                  cards({"ADAMS BOB", "SMITH JO", "BAKER AL"}), "BAKER", card("ADAMS BOB"),
                  cards({"SMITH JO", "BAKER AL"}),
                  summary(3, {1, "ADAMS BOB", "ADAMS BOB"}, {2, "SMITH JO", "BAKER AL"})},
        SplitCase{
            "a split name past the name field compares the address too",
            card("SMITH JO", "1 OAK") + card("SMITH JO", "5 ELM") + card("SMITH JO", "9 PINE"),
            "SMITH JO                      5", card("SMITH JO", "1 OAK"),
            card("SMITH JO", "5 ELM") + card("SMITH JO", "9 PINE"),
            summary(3, {1, "SMITH JO", "SMITH JO"}, {2, "SMITH JO", "SMITH JO"})},
        SplitCase{"bytes compare as unsigned values", cards({"ADAMS BOB", "\x82MILE"}), "Z",
                  card("ADAMS BOB"), card("\x82MILE"),
                  summary(2, {1, "ADAMS BOB", "ADAMS BOB"}, {1, "\x82MILE", "\x82MILE"})},
        SplitCase{"an incomplete record at the end is ignored and not counted",
                  kAbc + std::string(150, 'X'), "BAKER", card("ADAMS BOB"),
                  cards({"BAKER AL", "SMITH JO"}),
                  summary(3, {1, "ADAMS BOB", "ADAMS BOB"}, {2, "BAKER AL", "SMITH JO"})}));

TEST(Divarn, CountsPastTheRangeOfSixteenBits) {
    TempDir dir;
    std::string source;
    // Starting at 10000 keeps every number at five digits, so byte order and numeric order agree.
    for (int i = 0; i < 40000; ++i) source += card("NAME " + std::to_string(10000 + i));
    writeFile(dir / "SRC.DAT", source);
    ProgramResult r = divarn(dir, {"SRC.DAT", "T1.DAT", "T2.DAT", "NAME 43000"});
    EXPECT_EQ(r.status, 0);
    // The names run from 10000 to 49999, so 33000 lie before 43000 and 7000 from there on. Both
    // 40000 and 33000 exceed 32767; a signed 16-bit counter would show them as -25536 and -32536.
    EXPECT_EQ(r.out, summary(40000, {33000, "NAME 10000", "NAME 42999"},
                             {7000, "NAME 43000", "NAME 49999"}));
}

// The second input has no line break after its last answer: text cut off by the end of input still
// counts as an answer. The end of input with no text at all is a refusal, as the prompt stops
// below show.
TEST(Divarn, TakesTheNamesFromThePromptsWhenGivenNoArgument) {
    for (std::string input :
         {"SRC.DAT\nT1.DAT\nT2.DAT\nBAKER   \n", "SRC.DAT\nT1.DAT\nT2.DAT\nBAKER"}) {
        SCOPED_TRACE(input);
        TempDir dir;
        writeFile(dir / "SRC.DAT", kAbc);
        ProgramResult r = divarn(dir, {}, input);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, kBanner);
        EXPECT_EQ(r.out, kPrompts + summary(3, {1, "ADAMS BOB", "ADAMS BOB"},
                                            {2, "BAKER AL", "SMITH JO"}));
        EXPECT_EQ(readFile(dir / "T2.DAT"), cards({"BAKER AL", "SMITH JO"}));
    }
}

// Only the source is spelled differently here; the targets are created with the spelling given.
TEST(Divarn, FindsTheSourceWhateverTheCaseOfItsName) {
    TempDir dir;
    writeFile(dir / "src.dat", kAbc);
    ProgramResult r = divarn(dir, {"SRC.DAT", "T1.DAT", "T2.DAT", "BAKER"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readFile(dir / "T1.DAT"), card("ADAMS BOB"));
}

TEST(Divarn, TakesNamesOfUpTo79Characters) {
    TempDir dir;
    writeFile(dir / "SRC.DAT", kAbc);
    // 79 characters is the longest name accepted, for files and for the split name alike; 80 are
    // refused in the tests below. "BAKER AL" falls below a run of "B" at its second letter, so two
    // cards go to the first target.
    const std::string longest(79, 'L');
    ProgramResult r = divarn(dir, {"SRC.DAT", longest, "T2.DAT", std::string(79, 'B')});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(dir / longest), cards({"ADAMS BOB", "BAKER AL"}));
}

// An input that ends the dialogue early, with the prompts that must have been shown by then.
struct PromptStop {
    const char* what;
    std::string input;
    std::string promptsShown;
};

void PrintTo(const PromptStop& c, std::ostream* os) {
    *os << c.what;
}

class DivarnPromptStops : public testing::TestWithParam<PromptStop> {};

// Nothing may be created before all four answers are in, so the source is still the only file.
TEST_P(DivarnPromptStops, WithTheUsageLineAndNoFileTouched) {
    TempDir dir;
    writeFile(dir / "SRC.DAT", kAbc);
    ProgramResult r = divarn(dir, {}, GetParam().input);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, GetParam().promptsShown);
    EXPECT_EQ(r.err, kBanner + kUsage);
    EXPECT_EQ(namesIn(dir.path()), Strings{"SRC.DAT"});
}

// The prompts shown tell which answer stopped the run: 20 characters mean the first, 40 the
// second, all of them the split name. An empty split name is valid as an argument, but the end of
// input at its prompt is not taken as one.
INSTANTIATE_TEST_SUITE_P(
    Cases, DivarnPromptStops,
    testing::Values(PromptStop{"end of input at once", "", kPrompts.substr(0, 20)},
                    PromptStop{"an empty answer", "SRC.DAT\n\n", kPrompts.substr(0, 40)},
                    PromptStop{"end of input at the split name", "SRC.DAT\nT1.DAT\nT2.DAT\n",
                               kPrompts},
                    PromptStop{"an answer of 80 characters", "SRC.DAT\n" + std::string(80, 'T'),
                               kPrompts.substr(0, 40)}));

TEST(Divarn, RefusesOtherArgumentListsWithTheUsageLine) {
    const std::string tooLong(80, 'N');
    // Only an empty list leads to the prompts; one, three or five arguments are refused. The last
    // two lists have the right number but one name of 80 characters, once as a target and once as
    // the split name.
    for (const Strings& args : {Strings{"SRC.DAT"}, Strings{"SRC.DAT", "T1.DAT", "T2.DAT"},
                                Strings{"SRC.DAT", "T1.DAT", "T2.DAT", "B", "C"},
                                Strings{"SRC.DAT", tooLong, "T2.DAT", "B"},
                                Strings{"SRC.DAT", "T1.DAT", "T2.DAT", tooLong}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        TempDir dir;
        writeFile(dir / "SRC.DAT", kAbc);
        ProgramResult r = divarn(dir, args);
        EXPECT_EQ(r.status, 255);
        // Empty output shows that no prompt appeared.
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, kBanner + kUsage);
        EXPECT_EQ(namesIn(dir.path()), Strings{"SRC.DAT"});
    }
}

// Four arguments that are well formed but name unusable files, and the report expected without its
// line break.
struct NameRefusal {
    Strings args;
    std::string report;
};

void PrintTo(const NameRefusal& c, std::ostream* os) {
    *os << testing::PrintToString(c.args);
}

class DivarnRefusesNames : public testing::TestWithParam<NameRefusal> {};

// The two existing targets differ in the case of their names on disk, so the lookup of targets is
// tested for both spellings.
TEST_P(DivarnRefusesNames, BeforeTouchingAnyFile) {
    TempDir dir;
    writeFile(dir / "SRC.DAT", kAbc);
    writeFile(dir / "E1.DAT", "one");
    writeFile(dir / "e2.dat", "two");
    const Strings before = namesIn(dir.path());
    ProgramResult r = divarn(dir, GetParam().args);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kBanner + GetParam().report + "\n");
    EXPECT_EQ(namesIn(dir.path()), before);
    // Matters most in the cases that name the source as a target too, where a target opened too
    // early would wipe it.
    EXPECT_EQ(readFile(dir / "SRC.DAT"), kAbc);
}

// The report repeats a name as it was typed: E2.DAT is refused because of e2.dat on disk. When
// both targets exist, the first one is reported. Naming the source as a target counts as an
// existing file, in either spelling. T1.DAT given twice exists nowhere yet, so only the comparison
// of the two targets with each other can catch it.
INSTANTIATE_TEST_SUITE_P(
    Cases, DivarnRefusesNames,
    testing::Values(
        NameRefusal{{"NOPE.DAT", "T1.DAT", "T2.DAT", "B"}, "NOPE.DAT: No such file or directory"},
        NameRefusal{{"SRC.DAT", "E1.DAT", "T2.DAT", "B"}, "File already exists - E1.DAT"},
        NameRefusal{{"SRC.DAT", "T1.DAT", "E1.DAT", "B"}, "File already exists - E1.DAT"},
        NameRefusal{{"SRC.DAT", "E2.DAT", "E1.DAT", "B"}, "File already exists - E2.DAT"},
        NameRefusal{{"SRC.DAT", "SRC.DAT", "T2.DAT", "B"}, "File already exists - SRC.DAT"},
        NameRefusal{{"SRC.DAT", "T1.DAT", "src.dat", "B"}, "File already exists - src.dat"},
        NameRefusal{{"SRC.DAT", "T1.DAT", "T1.DAT", "B"},
                    "Duplicate file names found - aborting"}));

// At least one live card is needed. Deleted and empty records, a file of no bytes and a lone
// incomplete record all get the same report.
TEST(Divarn, ASourceWithoutCardsLeavesNoTarget) {
    for (const std::string& source :
         {kDeletedCard + kEmptyRecord, std::string(), card("ADAMS BOB").substr(0, 150)}) {
        TempDir dir;
        writeFile(dir / "SRC.DAT", source);
        ProgramResult r = divarn(dir, {"SRC.DAT", "T1.DAT", "T2.DAT", "B"});
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, kBanner + "SRC.DAT: No cards to split\n");
        EXPECT_EQ(namesIn(dir.path()), Strings{"SRC.DAT"});
    }
}

TEST(Divarn, ASourceThatCannotBeOpenedLeavesNoTarget) {
    TempDir dir;
    fs::create_directory(dir / "DIR.DAT");
    // A directory does exist under this name, so the report differs from the one for a missing
    // source.
    ProgramResult r = divarn(dir, {"DIR.DAT", "T1.DAT", "T2.DAT", "B"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, kBanner + "DIR.DAT: Is a directory\n");
    EXPECT_EQ(namesIn(dir.path()), Strings{"DIR.DAT"});
}

// Each target is whole or not there: the first is not left behind empty.
TEST(Divarn, ATargetThatCannotBeCreatedIsReportedAndNoTargetIsLeft) {
    TempDir dir;
    writeFile(dir / "SRC.DAT", kAbc);
    // The directory NODIR does not exist, so it is the second target that fails, while T1.DAT
    // could have been created.
    ProgramResult r = divarn(dir, {"SRC.DAT", "T1.DAT", "NODIR/T2.DAT", "B"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, kBanner + "NODIR/T2.DAT: No such file or directory\n");
    EXPECT_EQ(namesIn(dir.path()), Strings{"SRC.DAT"});
}

// Joins standard error to standard output, so r.out shows the order in which the text was written.
// Output held back in a buffer would turn up in the wrong place.
ProgramResult divarnOneStream(const TempDir& dir, const Strings& args, const std::string& input) {
    ProgramRun run = runInOneStream(dir.path(), args);
    run.input = input;
    return runProgram("divarn", run);
}

// The three runs share one directory and depend on their order: the first stops at a prompt and
// creates nothing, the second creates both targets, and the third is refused because T1.DAT is now
// there.
TEST(Divarn, InterleavesItsStreamsInOrder) {
    TempDir dir;
    writeFile(dir / "SRC.DAT", kAbc);
    EXPECT_EQ(divarnOneStream(dir, {}, "SRC.DAT\n\n").out,
              kBanner + kPrompts.substr(0, 40) + kUsage);
    EXPECT_EQ(divarnOneStream(dir, {"SRC.DAT", "T1.DAT", "T2.DAT", "BAKER"}, "").out,
              kBanner + summary(3, {1, "ADAMS BOB", "ADAMS BOB"}, {2, "BAKER AL", "SMITH JO"}));
    EXPECT_EQ(divarnOneStream(dir, {"SRC.DAT", "T1.DAT", "T2.DAT", "BAKER"}, "").out,
              kBanner + "File already exists - T1.DAT\n");
}

// A card's name is card text: on a terminal its control characters show as
// "?", so a name cannot set the terminal's title; a pipe gets its bytes.
const std::string kTitleSetter = "AAA\x1b]0;PWNED\x07";

TEST(Divarn, ShowsTheNamesOfCardsOnATerminalWithoutTheirControlCharacters) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir dir;
    // "AAA" sorts before "B" and "M" after it, so each target holds one card and both names appear
    // in the summary. The byte 0x81 is "ü" in code page 437, and the terminal must show that
    // letter rather than the byte.
    writeFile(dir / "SRC.DAT", card(kTitleSetter) + card("M\x81LLER"));
    TmuxSession tmux(dir.path(), 80, 25, {"LC_ALL=C.UTF-8"},
                     {"divarn", "SRC.DAT", "T1.DAT", "T2.DAT", "B"});
    // The program runs on its own inside tmux, so the screen may be read only after it has ended;
    // the assertion keeps the later checks off a half-drawn screen.
    ASSERT_TRUE(tmux.waitFor("EXIT 0")) << tmux.screen();
    EXPECT_NE(tmux.screen().find("  First name is AAA?]0;PWNED?\n"), std::string::npos)
        << tmux.screen();
    EXPECT_NE(tmux.screen().find("  First name is MüLLER\n"), std::string::npos) << tmux.screen();
    EXPECT_NE(tmux.title(), "PWNED");
    // The question marks exist only on the screen; the target keeps the bytes of the card.
    EXPECT_EQ(readFile(dir / "T1.DAT"), card(kTitleSetter));
}

// The same two cards as in the terminal test, but with output to a pipe: neither the control
// characters nor the byte 0x81 may be converted, so that another program reads the names exactly.
TEST(Divarn, GivesAPipeTheNamesAsTheCardsHoldThem) {
    TempDir dir;
    writeFile(dir / "SRC.DAT", card(kTitleSetter) + card("M\x81LLER"));
    ProgramResult r = divarn(dir, {"SRC.DAT", "T1.DAT", "T2.DAT", "B"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, summary(2, {1, kTitleSetter, kTitleSetter}, {1, "M\x81LLER", "M\x81LLER"}));
}

}  // namespace
}  // namespace quendle::test
