// lorvent and sandrick as processes: card files in, report and delimited
// files, screen output and exit status out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "tests/export/export_fixtures.h"
#include "tests/support/temp_dir.h"

namespace quendle::test {
namespace {

namespace fs = std::filesystem;

// All seven fields are filled, and the note holds quote marks and a comma, the two characters that
// matter in a delimited line.
const std::string kSmith = card({"SMITH, JOHN", "1 MAIN STREET", "SPRINGFIELD", "IL",
                                 "217-555-0100", "217-555-0199", "a \"friend\", met 1985"});
// A record named "~" is converted like the others: the tests below expect a numbered block and a
// delimited line for it.
const std::string kDeleted = card({"~", "OLD ADDRESS", "", "", "", "", ""});

// The names must be given as the program shows them, which is after any cut to fifty characters.
// The empty second line stands for the blank line under the message.
std::string converting(std::string_view source, std::string_view destination) {
    return crlf({"    Converting Quendle file " + std::string(source) + " to Text file " +
                     std::string(destination) + ".  ",
                 ""});
}

// `fields` must hold all seven texts, empty ones included, because next() does not check for the
// end of the list. The labels and the comma stay when their fields are empty: no city and no state
// give the line ", ".
std::string reportBlock(int number, std::initializer_list<std::string_view> fields) {
    auto it = fields.begin();
    auto next = [&] { return std::string(*it++); };
    // Declarators are initialised from left to right, so each next() takes the following field. As
    // arguments of one function call, the same calls would have no fixed order.
    std::string name = next(), address = next(), city = next(), state = next();
    std::string phone1 = next(), phone2 = next(), note = next();
    const std::string rule(40, '-');
    return crlf({"", "-- Record #" + std::to_string(number) + " --", rule, name, address,
                 city + ", " + state, "N1: " + phone1, "N2: " + phone2, note, rule, "", ""});
}

class ConverterTest : public ::testing::Test {
protected:
    ProgramResult run(const std::string& program, std::vector<std::string> args) {
        return runProgram(program, runIn(dir_.path(), std::move(args)));
    }

    TempDir dir_;
};

TEST_F(ConverterTest, LorventWritesHeaderAndOneNumberedBlockPerRecord) {
    writeFile(dir_ / "CARDS.DAT", kSmith + kDeleted);
    ProgramResult result = run("lorvent", {"CARDS.DAT", "REPORT.TXT"});
    EXPECT_EQ(result.status, 0);
    // The whole screen is compared, so an extra line or a changed order fails as well as a missing
    // message.
    EXPECT_EQ(result.out,
              titleScreen("lorvent") + converting("CARDS.DAT", "REPORT.TXT") + kConversionComplete);
    std::string expected =
        crlf({"This text file was created using Lorvent", "The source file was CARDS.DAT", ""}) +
        reportBlock(1, {"SMITH, JOHN", "1 MAIN STREET", "SPRINGFIELD", "IL", "217-555-0100",
                        "217-555-0199", "a \"friend\", met 1985"}) +
        reportBlock(2, {"~", "OLD ADDRESS", "", "", "", "", ""});
    EXPECT_EQ(readFile(dir_ / "REPORT.TXT"), expected);
}

TEST_F(ConverterTest, LorventOnAnEmptySourceWritesOnlyTheHeader) {
    writeFile(dir_ / "EMPTY.DAT", "");
    ProgramResult result = run("lorvent", {"EMPTY.DAT", "REPORT.TXT"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(readFile(dir_ / "REPORT.TXT"), crlf({"This text file was created using Lorvent",
                                                   "The source file was EMPTY.DAT", ""}));
}

TEST_F(ConverterTest, SandrickWritesOneQuotedLinePerRecordAndNoHeader) {
    // The third record has an empty address between two filled fields, which shows that an empty
    // field keeps its place as "" and does not shift the city to the left.
    writeFile(dir_ / "CARDS.DAT", kSmith + kDeleted + card({"JONES", "", "AUSTIN", "TX"}));
    ProgramResult result = run("sandrick", {"CARDS.DAT", "CARDS.ASC"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out,
              titleScreen("sandrick") + converting("CARDS.DAT", "CARDS.ASC") + kConversionComplete);
    // The first two literals have no comma between them and join into one line of seven fields.
    // The quote marks around friend come out as they are, neither doubled nor escaped.
    EXPECT_EQ(
        readFile(dir_ / "CARDS.ASC"),
        crlf({R"("SMITH, JOHN","1 MAIN STREET","SPRINGFIELD","IL","217-555-0100",)"
              R"("217-555-0199","a "friend", met 1985")",
              R"("~","OLD ADDRESS","","","","","")", R"("JONES","","AUSTIN","TX","","","")"}));
}

// The frame's reading and trimming, seen through sandrick's one line per
// record: source bytes in, delimited lines out.
struct ReadCase {
    const char* what;
    std::string source;
    std::string lines;
};
// gtest finds this overload through the type's namespace and prints the description of a failing
// case instead of the bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.what;
}

// Deriving from ConverterTest as well gives the parameterised test the same run() and a temporary
// directory of its own for each case.
class FrameReadingTest : public ConverterTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(FrameReadingTest, ConvertsWhatTheReaderTakes) {
    writeFile(dir_ / "IN.DAT", GetParam().source);
    ProgramResult result = run("sandrick", {"IN.DAT", "OUT.ASC"});
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(readFile(dir_ / "OUT.ASC"), GetParam().lines);
}

// Thirty characters fill the name field exactly, so the text that follows them in the short tail
// case lands in the address field.
const std::string kFullName(30, 'N');

// Blanks are trimmed at the end of a field only: " 2 ELM " becomes " 2 ELM". A file that stops in
// the middle of a record still gives a line, with the fields it lacks empty. The place of 0x1A
// decides about its own record: after the B that record is converted, as the first byte it is not,
// and in both cases nothing behind it is read. caseName makes the descriptions into test names, so
// two descriptions must differ in more than punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameReadingTest,
    ::testing::Values(
        ReadCase{"empty file", "", ""},
        ReadCase{"all blanks", std::string(151, ' '), crlf({R"("","","","","","","")"})},
        ReadCase{"leading blanks stay", card({"  LEE", " 2 ELM "}),
                 crlf({R"("  LEE"," 2 ELM","","","","","")"})},
        ReadCase{"a short tail gives the fields present", kDeleted + kFullName + "12 OAK",
                 crlf({R"("~","OLD ADDRESS","","","","","")",
                       "\"" + kFullName + R"(","12 OAK","","","","","")"})},
        ReadCase{"0x1A inside a record ends the reading after it",
                 card({"A"}) + std::string("B\x1A") + std::string(148, ' ') + card({"C"}),
                 crlf({R"("A","","","","","","")", R"("B","","","","","","")"})},
        ReadCase{"0x1A as a record's first byte ends before it", card({"A"}) + "\x1A" + card({"B"}),
                 crlf({R"("A","","","","","","")"})},
        ReadCase{"line feeds are ordinary characters", card({"A\nB", "C"}),
                 crlf({"\"A\nB\",\"C\",\"\",\"\",\"\",\"\",\"\""})}),
    [](const auto& c) { return caseName(c.param.what); });

TEST_F(ConverterTest, CarriageReturnInsideARecordStopsWithAReportAndKeepsTheRecordsBefore) {
    // The bad record stands between two good ones: FIRST must be in the output, and THIRD must
    // not, since the run stops at the carriage return instead of skipping the record.
    writeFile(dir_ / "IN.DAT", card({"FIRST"}) + card({"SEC\rOND"}) + card({"THIRD"}));
    ProgramResult result = run("sandrick", {"IN.DAT", "OUT.ASC"});
    EXPECT_EQ(result.status, 100);
    EXPECT_EQ(result.out, titleScreen("sandrick") + converting("IN.DAT", "OUT.ASC") +
                              crlf({"Runtime error 100 at 0005:0002."}));
    EXPECT_EQ(readFile(dir_ / "OUT.ASC"), crlf({R"("FIRST","","","","","","")"}));
}

TEST_F(ConverterTest, NoArgumentIsAParameterError) {
    ProgramResult result = run("lorvent", {});
    // The status is 0 although the conversion is aborted, so only the screen text tells this case
    // from a finished run.
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, titleScreen("lorvent") +
                              crlf({"No Files Specified.", "You must specify a source file.",
                                    "Destination file will default to \"Con\" if not specified.",
                                    "Conversion Aborted."}));
}

// A destination that is the source file, however it is named, is refused
// before anything is created, and the source keeps its bytes.
class SameFileTest : public ConverterTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SameFileTest, RefusesAndLeavesTheSourceWhole) {
    const std::string bytes = kSmith + kDeleted;
    writeFile(dir_ / "CARDS.DAT", bytes);
    // A hard link has a name of its own but shares the file itself, so comparing names or
    // resolving links would not find it. The symbolic link's target is relative to the directory
    // that holds the link.
    fs::create_hard_link(dir_ / "CARDS.DAT", dir_ / "HARD.DAT");
    fs::create_symlink("CARDS.DAT", dir_ / "LINK.DAT");
    // The source is typed in lower case while the file is CARDS.DAT, so the lookup that ignores
    // case is at work on this side too.
    ProgramResult result = run("lorvent", {"cards.dat", GetParam()});
    EXPECT_EQ(result.status, 5);
    // No "Converting" line is expected: the refusal comes before that message.
    EXPECT_EQ(result.out,
              titleScreen("lorvent") +
                  crlf({"Source and destination are the same file.", "Conversion Aborted."}));
    EXPECT_EQ(readFile(dir_ / "CARDS.DAT"), bytes);
}

// The first three reach the source by its own name, in different case or with a path in front; the
// last two reach it through the hard link and the symbolic link.
INSTANTIATE_TEST_SUITE_P(Names, SameFileTest,
                         ::testing::Values("CARDS.DAT", "cards.DAT", "./Cards.dat", "HARD.DAT",
                                           "link.dat"));

TEST_F(ConverterTest, NamesLongerThanFiftyCharactersAreCut) {
    // 46 letters and a four-character extension make exactly fifty. The program is given 57 and 55
    // characters, and the source exists only under the cut name, so a run that did not cut would
    // not find it.
    const std::string source = std::string(46, 'S') + ".DAT";
    const std::string destination = std::string(46, 'D') + ".TXT";
    writeFile(dir_ / source, card({"LONG"}));
    ProgramResult result = run("sandrick", {source + "IGNORED", destination + "EXTRA"});
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(result.out,
              titleScreen("sandrick") + converting(source, destination) + kConversionComplete);
    EXPECT_EQ(readFile(dir_ / destination), crlf({R"("LONG","","","","","","")"}));
}

// CON in any case but "Con" is the console without pauses; NUL discards.
struct DeviceCase {
    const char* destination;
    bool onScreen;
};
void PrintTo(const DeviceCase& c, std::ostream* os) {
    *os << c.destination;
}

class DeviceDestinationTest : public ConverterTest,
                              public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(DeviceDestinationTest, WritesToTheDevice) {
    writeFile(dir_ / "CARDS.DAT", kDeleted);
    ProgramResult result = run("lorvent", {"CARDS.DAT", GetParam().destination});
    EXPECT_EQ(result.status, 0);
    // For a screen device the report stands between the two messages; for NUL nothing does, and
    // the messages still come.
    std::string output = GetParam().onScreen
                             ? crlf({"This text file was created using Lorvent",
                                     "The source file was CARDS.DAT", ""}) +
                                   reportBlock(1, {"~", "OLD ADDRESS", "", "", "", "", ""})
                             : "";
    EXPECT_EQ(result.out, titleScreen("lorvent") + converting("CARDS.DAT", GetParam().destination) +
                              output + kConversionComplete);
    // A device name must not leave an ordinary file of that name in the directory.
    EXPECT_FALSE(fs::exists(dir_ / GetParam().destination));
}

// Case and extension do not matter: CON.TXT is still the screen and nul.asc still discards.
INSTANTIATE_TEST_SUITE_P(Devices, DeviceDestinationTest,
                         ::testing::Values(DeviceCase{"CON", true}, DeviceCase{"con", true},
                                           DeviceCase{"CON.TXT", true}, DeviceCase{"NUL", false},
                                           DeviceCase{"nul.asc", false}));

TEST_F(ConverterTest, PrinterAsDestinationReceivesTheOutput) {
    writeFile(dir_ / "CARDS.DAT", kDeleted);
    writeFile(dir_ / "lpt.out", "");
    // The destination "prn" leads to the file that printTo sets for LPT1.
    ProgramResult result = runProgram(
        "sandrick", printTo(dir_.path(), (dir_ / "lpt.out").string(), {"CARDS.DAT", "prn"}));
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(readFile(dir_ / "lpt.out"), crlf({R"("~","OLD ADDRESS","","","","","")"}));
}

TEST_F(ConverterTest, SerialPortAsDestinationReceivesTheOutput) {
    // A pseudo-terminal stands in for the serial line; the test keeps the
    // line open so that nothing sent is lost when the program closes it.
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master, 0);
    // The other side can be opened only after grantpt and unlockpt, in this order. ptsname returns
    // a buffer that later calls may overwrite, so the name is copied into a string.
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string line = ::ptsname(master);
    int keepOpen = ::open(line.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(keepOpen, 0);
    writeFile(dir_ / "CARDS.DAT", kDeleted);
    ProgramResult result =
        runProgram("sandrick", runIn(dir_.path(), {"CARDS.DAT", "com1"}, {{"QUENDLE_COM1", line}}));
    EXPECT_EQ(result.status, 0) << result.out;
    std::string received(256, '\0');
    pollfd readable{master, POLLIN, 0};
    // Waits at most a second. A timeout or a failed read leaves `received` empty, and the
    // comparison then reports it.
    ssize_t n =
        ::poll(&readable, 1, 1000) == 1 ? ::read(master, received.data(), received.size()) : 0;
    received.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    // A pseudo-terminal by default sends LF as CR LF, which would show here as CR CR LF; the exact
    // match also proves that the line passes the bytes unchanged.
    EXPECT_EQ(received, crlf({R"("~","OLD ADDRESS","","","","","")"}));
    ::close(keepOpen);
    ::close(master);
}

// Console mode with neither keyboard nor screen a terminal: no pause and no
// prompt, whatever the input holds; the keys a pause would take (Q, Ctrl-C)
// are never read.
TEST_F(ConverterTest, ConsoleModeThroughPipesWritesStraightThrough) {
    writeFile(dir_ / "CARDS.DAT", card({"A"}) + card({"B"}) + card({"C"}));
    // No input at all, the key that would quit, and the byte of Ctrl-C: all three must give the
    // same complete output and status 0.
    for (const char* input : {"", "q", "\x03"}) {
        ProgramRun keys = runIn(dir_.path(), {"CARDS.DAT"});
        keys.input = input;
        ProgramResult result = runProgram("sandrick", keys);
        EXPECT_EQ(result.status, 0) << input;
        EXPECT_EQ(result.out, titleScreen("sandrick") +
                                  crlf({R"("A","","","","","","")", R"("B","","","","","","")",
                                        R"("C","","","","","","")"}) +
                                  kConversionComplete)
            << input;
    }
}

// Off a terminal the screen output carries the card's bytes, CP437 included.
TEST_F(ConverterTest, ConsoleOutputThroughAPipeKeepsTheCardsBytes) {
    writeFile(dir_ / "CARDS.DAT", card({"M\x81ller, J\x81rgen", "\xC9\xCD\xBB \xE1"}));
    ProgramResult result = run("sandrick", {"CARDS.DAT", "Con"});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("\"M\x81ller, J\x81rgen\",\"\xC9\xCD\xBB \xE1\""), std::string::npos)
        << result.out;
}

TEST_F(ConverterTest, RedirectedOutputCarriesNoControlSequences) {
    writeFile(dir_ / "CARDS.DAT", card({"A"}));
    ProgramResult result = run("lorvent", {"CARDS.DAT", "OUT.TXT"});
    // Every colour or clear sequence begins with ESC, so looking for that one byte covers them
    // all, on the screen here and in the file below.
    EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(readFile(dir_ / "OUT.TXT").find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace quendle::test
