// The operating parameters form (Ctrl-O) and the parameter file it writes.
#include "manager/devices/parameters_form.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "manager/session/parameter_file.h"
#include "tests/manager/devices/file_size_limit.h"
#include "tests/manager/manager_harness.h"

namespace quendle::test {
namespace {

using platform::attributeOf;
using platform::Cell;
using platform::Key;
namespace keys = platform::keys;

// kForm is the colour of the bars, labels and placeholders, kValue that of a field's value once it
// is shown.
constexpr std::uint8_t kForm = attributeOf(1, 2);
constexpr std::uint8_t kValue = attributeOf(15, 2);
// Where char is signed this is a negative number, so it is cast to an unsigned byte when compared
// with a Cell.
constexpr char kBar = '\xB3';

// What the form writes when no parameter file existed and nothing was typed.
const std::string kBuiltInLine = "\"1\",\"P\",\"QUIL.DAT\",\"ATV1\"\r\n";

// The lines typed into the four fields, each ended with Enter.
void typeLines(ManagerHarness& m, const std::vector<std::string>& lines) {
    // The keys are merely queued; nothing happens before start() or resume(). An empty line is a
    // bare Enter and keeps the value shown. Too few lines leave the form waiting in a later field.
    m.press({Key::ctrl('O')});
    for (const auto& line : lines) {
        m.keys.type(line);
        m.press({keys::kEnter});
    }
}

class ParametersFormTest : public ::testing::Test {
protected:
    void SetUp() override { m.writeCards("QUIL.DAT", {"ADAMS"}); }

    ManagerHarness m;
};

TEST_F(ParametersFormTest, DrawsTheFormLineAndEditsThePortFirst) {
    m.press({Key::ctrl('O')});
    m.start();  // the script ends in the port field
    // The port value stands in column 17, the mode in 30, the default file from 41 and the modem
    // string from 61. The last three still hold placeholders, as a field shows its value when it
    // is reached.
    EXPECT_EQ(m.text(25, 1, 80), kBar + std::string("COM PORT <1-2> 1") + kBar + "DIAL <P/T> \xFF" +
                                     kBar + "DEF.FILE  -----------" + kBar +
                                     "MODEM$ -------------------" + kBar);
    // The five bars at 1, 18, 31, 53 and 80, with the start of a label at 2 and 54 and the mode's
    // placeholder at 30.
    for (int column : {1, 2, 18, 30, 31, 53, 54, 80}) {
        EXPECT_EQ(m.cell(25, column).attr, kForm) << column;
    }
    EXPECT_EQ(m.cell(25, 17), (Cell{'1', kValue}));
    EXPECT_EQ(m.screen.cursorRow(), 25);
    EXPECT_EQ(m.screen.cursorColumn(), 17);
    EXPECT_TRUE(m.screen.cursorVisible());
    // Equal start and stop lines make the cursor a single scan line high.
    EXPECT_EQ(m.screen.cursorStart(), 7);
    EXPECT_EQ(m.screen.cursorStop(), 7);
    EXPECT_EQ(m.screen.attribute(), attributeOf(0, 2));
}

TEST_F(ParametersFormTest, EachFieldShowsItsValueWhenItsTurnComes) {
    m.writeText("QUIL.PRM", "\"2\",\"T\",\"QUIL.DAT\",\"ATZ\"\r\n");
    // Three Enters pass the port, the mode and the default file, which leaves the form in its
    // fourth field.
    typeLines(m, {"", "", ""});
    m.start();  // the script ends in the modem string field
    EXPECT_EQ(m.text(25, 17, 1), "2");
    EXPECT_EQ(m.text(25, 30, 1), "T");
    EXPECT_EQ(m.text(25, 41, 8), "QUIL.DAT");
    // The value covers the first three dashes of the placeholder and the rest of them stay, hence
    // the dash after "ATZ".
    EXPECT_EQ(m.text(25, 61, 4), "ATZ-");
    EXPECT_EQ(m.cell(25, 61).attr, kValue);
    EXPECT_EQ(m.screen.cursorColumn(), 61);
}

TEST_F(ParametersFormTest, FourEntersWriteTheFileWithTheValuesUnchanged) {
    // The second file has no quotes: it must be read all the same, and comes back with every value
    // quoted.
    for (const std::string& before : {std::string(), std::string("2,T,QUIL.DAT,ATZ\r\n")}) {
        SCOPED_TRACE(before.empty() ? "no parameter file" : "an unquoted parameter file");
        ManagerHarness run;
        run.writeCards("QUIL.DAT", {"ADAMS"});
        if (!before.empty()) run.writeText("QUIL.PRM", before);
        typeLines(run, {"", "", "", ""});
        run.start();
        EXPECT_EQ(run.fileBytes("QUIL.PRM"),
                  before.empty() ? kBuiltInLine : "\"2\",\"T\",\"QUIL.DAT\",\"ATZ\"\r\n");
        // The form is gone; the status line takes its part of the row again.
        EXPECT_FALSE(run.screen.cursorVisible());
        EXPECT_EQ(run.text(25, 1, 64), std::string(64, ' '));
        EXPECT_EQ(run.cell(25, 1).attr, attributeOf(1, 1));
        EXPECT_EQ(run.cell(25, 64).attr, attributeOf(1, 1));
    }
}

// `lines` can be longer than the four fields, since a refused entry uses up a line and the same
// field is asked again.
struct FormCase {
    const char* what;
    std::vector<std::string> lines;
    std::string fileLine;
};

// In the second case "3", "0" and the blanks are refused and "2" is taken, so seven lines fill
// four fields. The long values have 17 and 23 characters, more than the 11 and 19 dashes drawn for
// them, and must not be cut to the width on the screen.
const FormCase kFormCases[] = {
    {"new values, upper-cased",
     {"2", "t", "new.dat", "atdt9,,"},
     "\"2\",\"T\",\"NEW.DAT\",\"ATDT9,,\"\r\n"},
    {"a port other than 1 or 2 is asked again",
     {"3", "0", "  ", "2", "", "", ""},
     "\"2\",\"P\",\"QUIL.DAT\",\"ATV1\"\r\n"},
    {"a mode other than P or T is asked again",
     {"", "x", "pt", "p", "", ""},
     "\"1\",\"P\",\"QUIL.DAT\",\"ATV1\"\r\n"},
    {"a mode typed in capitals", {"", "T", "", ""}, "\"1\",\"T\",\"QUIL.DAT\",\"ATV1\"\r\n"},
    {"a quote inside a value is written twice",
     {"", "", "", "at\"q\"z"},
     "\"1\",\"P\",\"QUIL.DAT\",\"AT\"\"Q\"\"Z\"\r\n"},
    {"long values are kept whole",
     {"", "", "averylongname.dat", "at&f&c1&d2s0=0s7=60e0v1"},
     "\"1\",\"P\",\"AVERYLONGNAME.DAT\",\"AT&F&C1&D2S0=0S7=60E0V1\"\r\n"},
};

TEST_F(ParametersFormTest, TheFieldsFollowTheirRulesAndTheFileHoldsTheResult) {
    for (const auto& c : kFormCases) {
        SCOPED_TRACE(c.what);
        ManagerHarness run;
        run.writeCards("QUIL.DAT", {"ADAMS"});
        typeLines(run, c.lines);
        run.start();
        // No keys left and, below, a hidden cursor together show that the form took exactly these
        // lines: neither a field too few nor one more still waiting.
        EXPECT_EQ(run.keys.pending(), 0u);
        EXPECT_FALSE(run.screen.cursorVisible());  // the form was passed
        EXPECT_EQ(run.fileBytes("QUIL.PRM"), c.fileLine);
    }
}

TEST_F(ParametersFormTest, AValueThatIsRefusedIsShownAgainAndAskedFor) {
    typeLines(m, {"3"});
    m.start();
    EXPECT_EQ(m.cell(25, 17), (Cell{'1', kValue}));
    EXPECT_EQ(m.screen.cursorColumn(), 17);
    // A refused value reaches neither the state nor the file, which is written after the fourth
    // field.
    EXPECT_EQ(m.state().comPort, "1");
    EXPECT_FALSE(m.exists("QUIL.PRM"));
}

TEST_F(ParametersFormTest, ANewDefaultFileLeavesTheOpenCardFileAlone) {
    typeLines(m, {"", "", "other.dat", ""});
    m.start();
    // The new name is kept for the next start-up, while the file open now and its name in the
    // state stay as they were.
    EXPECT_EQ(m.state().defaultFile, "OTHER.DAT");
    EXPECT_EQ(m.state().dataFile, "QUIL.DAT");
    EXPECT_EQ(m.session.cardFile.path().filename(), "QUIL.DAT");
    EXPECT_FALSE(m.exists("OTHER.DAT"));
}

TEST_F(ParametersFormTest, TheNextStartUpReadsTheValuesBack) {
    typeLines(m, {"2", "t", "a,b.dat", "at\"x\",,\" \""});
    m.start();
    manager::ManagerState next;
    manager::readParameterFile(next);
    EXPECT_EQ(next.comPort, "2");
    EXPECT_EQ(next.dialMode, "T");
    // The writer takes the third value from defaultFile and the reader puts it into dataFile, so
    // it is looked for there.
    EXPECT_EQ(next.dataFile, "A,B.DAT");
    EXPECT_EQ(next.modemString, "AT\"X\",,\" \"");
}

TEST_F(ParametersFormTest, AFailedWriteKeepsTheOldFileWholeAndTheNewValuesInForce) {
    const std::string old = "\"2\",\"P\",\"QUIL.DAT\",\"ATZ\"\r\n";
    m.writeText("QUIL.PRM", old);
    // Start-up runs before the limit is set, so that the limit meets nothing but the form and its
    // write.
    m.start();
    typeLines(m, {"", "t", "", ""});
    {
        // The old line has 26 bytes, so the limit is 13; the new line is just as long and cannot
        // fit.
        FileSizeLimit limit(old.size() / 2);  // no room for the new line
        m.resume();
    }
    EXPECT_EQ(m.text(25, 20, 25), "DISK FULL - PRESS ANY KEY");
    // The failure comes before the form is taken away: its ends stay beside
    // the report, and the cursor as the last field left it.
    EXPECT_EQ(m.text(25, 1, 11), kBar + std::string("COM PORT <"));
    EXPECT_EQ(m.cell(25, 1).attr, kForm);
    EXPECT_EQ(m.cell(25, 80), (Cell{static_cast<std::uint8_t>(kBar), kForm}));
    EXPECT_TRUE(m.screen.cursorVisible());
    EXPECT_EQ(m.fileBytes("QUIL.PRM"), old);
    // The state takes the values before the file is written, so a failed write does not undo them.
    EXPECT_EQ(m.state().dialMode, "T");
    // No replacement file is left behind.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m.dir.path())) {
        names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{"QUIL.DAT", "QUIL.PRM", "QUILFILE"}));
}

// A directory, the current one, made read-only for as long as the object
// lives: a read-only bind mount in a mount namespace of this test process's
// own. The current directory is entered again so that it is seen through it.
class ReadOnlyDirectory {
public:
    explicit ReadOnlyDirectory(const std::filesystem::path& dir) : dir_(dir) {
        // The steps stop at the first failure. The own namespace and MS_PRIVATE keep the mounts
        // from reaching the rest of the system. Binding the directory onto itself makes it a mount
        // point that can be read-only by itself; the read-only flag needs the remount, as the
        // first bind ignores it. The chdir is needed because the old current directory still lies
        // beneath the new mount.
        mounted_ = ::unshare(CLONE_NEWNS) == 0 &&
                   ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                   ::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                   ::mount(nullptr, dir.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY,
                           nullptr) == 0 &&
                   ::chdir(dir.c_str()) == 0;
    }
    // The current directory is inside the mount and would make a plain unmount fail as busy, so it
    // is detached instead.
    ~ReadOnlyDirectory() {
        ::umount2(dir_.c_str(), MNT_DETACH);
        // Entering the directory again leaves the detached read-only mount for the writable
        // directory below it.
        [[maybe_unused]] int entered = ::chdir(dir_.c_str());
    }
    ReadOnlyDirectory(const ReadOnlyDirectory&) = delete;
    ReadOnlyDirectory& operator=(const ReadOnlyDirectory&) = delete;

    bool mounted() const { return mounted_; }

private:
    std::filesystem::path dir_;
    bool mounted_ = false;
};

TEST_F(ParametersFormTest, AWriteProtectedDiskIsReportedAndTheOldFileStays) {
    const std::string old = "\"2\",\"P\",\"QUIL.DAT\",\"ATZ\"\r\n";
    m.writeText("QUIL.PRM", old);
    m.start();
    typeLines(m, {"", "t", "", ""});
    {
        ReadOnlyDirectory readOnly(m.dir.path());
        // Making the mount takes privileges that a test run may lack, so the test is skipped
        // rather than failed.
        if (!readOnly.mounted()) GTEST_SKIP() << "no mount namespace for a read-only directory";
        m.resume();
    }
    EXPECT_EQ(m.text(25, 20, 36), "DISK WRITE PROTECTED - PRESS ANY KEY");
    EXPECT_EQ(m.fileBytes("QUIL.PRM"), old);
    EXPECT_EQ(m.state().dialMode, "T");
}

// The writer and the start-up reader agree on every value the form can store.
TEST(ParameterFileRoundTrip, ValuesWithCommasQuotesAndBlanksReadBackTheSame) {
    // These are the values that could confuse a comma-separated line: separators, quotes at either
    // end, outer blanks and the DOS end-of-file character. Two hundred quotes are doubled and
    // enclosed, which makes 402 bytes for one value.
    const std::vector<std::string> values = {
        "ATDT,,",    "\"",  "\"\"", ",",         "A\",\"B", " LEADING",
        "TRAILING ", "X\"", "\"X",  "A,\"B\",C", "\x1A",    std::string(200, '"'),
    };
    TempDir dir;
    ChangeDir inDir(dir.path());
    for (const auto& value : values) {
        SCOPED_TRACE(value);
        manager::ManagerState state;
        state.comPort = "2";
        state.dialMode = "T";
        // The same value goes into the third and the last place, so it is read back both before a
        // comma and before the end of the line.
        state.defaultFile = value;
        state.modemString = value;
        manager::writeParameterFile(state);
        manager::ManagerState back;
        manager::readParameterFile(back);
        EXPECT_EQ(back.comPort, "2");
        EXPECT_EQ(back.dialMode, "T");
        EXPECT_EQ(back.dataFile, value);
        EXPECT_EQ(back.modemString, value);
    }
}

}  // namespace
}  // namespace quendle::test
