// Reading and writing the parameter file "QUIL.PRM".
#include "manager/session/parameter_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/os/error.h"
#include "tests/manager/manager_harness.h"

namespace quendle::test {
namespace {

using manager::ManagerState;

// Holds the four items in the order they stand on the line. kCases fills it by position, and with
// four strings a swapped member would still compile and compare the wrong fields.
struct Expected {
    std::string comPort, dialMode, dataFile, modemString;
};

struct Case {
    const char* what;
    std::string content;
    Expected expected;
    // True when readParameterFile must throw for want of items. An item that is there but empty
    // does not count as missing, and neither an empty file nor an empty line is an error: both
    // give the built-in values in silence.
    bool fewerThanFour;
};

// Needs to stand above kCases. Both are built at run time in the order they are defined, and the
// first rows copy this value.
const Expected kBuiltIn{"1", "P", "QUIL.DAT", "ATV1"};

// Each row pairs the raw bytes of the file with what the state must hold after the read. With two
// items, for example, "2" and "T" are taken, the data file and modem string stay QUIL.DAT and
// ATV1, and the read must also throw.
const Case kCases[] = {
    {"the built-in line", "\"1\",\"P\",\"QUIL.DAT\",\"ATV1\"\r\n", kBuiltIn, false},
    {"an empty file", "", kBuiltIn, false},
    {"an empty line", "\r\n", kBuiltIn, false},
    {"four quoted items",
     "\"2\",\"T\",\"CARDS.DAT\",\"ATZ\"\r\n",
     {"2", "T", "CARDS.DAT", "ATZ"},
     false},
    {"a quoted item keeps its commas",
     "\"2\",\"T\",\"A.DAT\",\"ATDT,,\"\r\n",
     {"2", "T", "A.DAT", "ATDT,,"},
     false},
    {"no line end", "\"2\",\"T\",\"A.DAT\",\"ATZ\"", {"2", "T", "A.DAT", "ATZ"}, false},
    {"a line feed alone", "\"2\",\"T\",\"A.DAT\",\"ATZ\"\n", {"2", "T", "A.DAT", "ATZ"}, false},
    {"unquoted items", "2,T,A.DAT,ATZ\r\n", {"2", "T", "A.DAT", "ATZ"}, false},
    {"blanks around items",
     " \"2\" , \"T\" ,A.DAT  , \"ATZ\"\r\n",
     {"2", "T", "A.DAT", "ATZ"},
     false},
    {"over-long items are kept",
     "\"12345\",\"TONE\",\"AVERYLONGCARDFILENAME.DAT\",\"" + std::string(100, 'M') + "\"\r\n",
     {"12345", "TONE", "AVERYLONGCARDFILENAME.DAT", std::string(100, 'M')},
     false},
    {"an empty item keeps its built-in value",
     "\"2\",\"\",\"A.DAT\",\"ATZ\"\r\n",
     {"2", "P", "A.DAT", "ATZ"},
     false},
    {"items past the fourth are ignored",
     "\"2\",\"T\",\"A.DAT\",\"ATZ\",\"MORE\"\r\n",
     {"2", "T", "A.DAT", "ATZ"},
     false},
    {"only the first line counts",
     "\"2\",\"T\",\"A.DAT\",\"ATZ\"\r\n\"1\",\"P\",\"B.DAT\",\"X\"\r\n",
     {"2", "T", "A.DAT", "ATZ"},
     false},
    {"an unclosed quote runs to the end of the line",
     "\"2\",\"T\",\"A.DAT\",\"AT,Z\r\n",
     {"2", "T", "A.DAT", "AT,Z"},
     false},
    {"two items", "\"2\",\"T\"\r\n", {"2", "T", "QUIL.DAT", "ATV1"}, true},
    {"three items", "\"2\",\"T\",\"A.DAT\"", {"2", "T", "A.DAT", "ATV1"}, true},
};

// Each row gets its own directory and its own ManagerState, so neither a file nor a value left by
// one row can make the next one pass.
TEST(ParameterFile, ReadsFourItemsAndKeepsBuiltInValuesForTheRest) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ChangeDir inDir(dir.path());
        writeFile(dir / "QUIL.PRM", c.content);
        ManagerState state;
        bool reported = false;
        // Caught by hand instead of with EXPECT_THROW, because the state is compared after the
        // throw as well: the items read before the error must have been kept.
        try {
            manager::readParameterFile(state);
        } catch (const platform::Error& error) {
            EXPECT_EQ(error.code(), platform::code::kInputPastEnd);
            reported = true;
        }
        EXPECT_EQ(reported, c.fewerThanFour);
        EXPECT_EQ(state.comPort, c.expected.comPort);
        EXPECT_EQ(state.dialMode, c.expected.dialMode);
        EXPECT_EQ(state.dataFile, c.expected.dataFile);
        EXPECT_EQ(state.modemString, c.expected.modemString);
    }
}

// No exception may leave the read here: a missing file counts as a normal case, unlike one with
// two or three items.
TEST(ParameterFile, AMissingFileLeavesTheBuiltInValues) {
    TempDir dir;
    ChangeDir inDir(dir.path());
    ManagerState state;
    manager::readParameterFile(state);
    EXPECT_EQ(state.dataFile, "QUIL.DAT");
    EXPECT_EQ(state.modemString, "ATV1");
}

// Only a file that is not there is taken for none; one that cannot be read
// is reported.
TEST(ParameterFile, AFileThatCannotBeReadIsReported) {
    TempDir dir;
    ChangeDir inDir(dir.path());
    // The link's target is relative to the folder the link is in, so the link points at itself.
    std::filesystem::create_symlink("QUIL.PRM", dir / "QUIL.PRM");  // opens as ELOOP
    ManagerState state;
    EXPECT_THROW(manager::readParameterFile(state), platform::Error);
    // Removes the link itself, not what it points to, which frees the name for the directory.
    std::filesystem::remove(dir / "QUIL.PRM");
    std::filesystem::create_directory(dir / "QUIL.PRM");  // reads as EISDIR
    EXPECT_THROW(manager::readParameterFile(state), platform::Error);
}

// The name on disk is in lower case while the message and the other tests use upper case. On a
// file system that ignores case this passes without special effort by the reader.
TEST(ParameterFile, IsFoundWhateverTheCaseOfItsName) {
    TempDir dir;
    ChangeDir inDir(dir.path());
    writeFile(dir / "quil.prm", "\"2\",\"T\",\"A.DAT\",\"ATZ\"\r\n");
    ManagerState state;
    manager::readParameterFile(state);
    EXPECT_EQ(state.dataFile, "A.DAT");
}

TEST(ParameterFile, WritesOneQuotedLineThatReadsBackWhole) {
    TempDir dir;
    ChangeDir inDir(dir.path());
    // Gives the write an existing file in the other case to replace; the comparison of the whole
    // content below shows that "old" is gone.
    writeFile(dir / "quil.prm", "old");
    ManagerState state;
    state.comPort = "2";
    state.dialMode = "T";
    // The two names differ on purpose: the line must carry defaultFile, START.DAT, and not the
    // file that happens to be open.
    state.dataFile = "OPEN.DAT";
    state.defaultFile = "START.DAT";
    state.modemString = "ATDT,,";
    manager::writeParameterFile(state);
    // The existing file is replaced under its own name.
    EXPECT_FALSE(std::filesystem::exists(dir / "QUIL.PRM") &&
                 !std::filesystem::equivalent(dir / "QUIL.PRM", dir / "quil.prm"));
    EXPECT_EQ(readFile(dir / "quil.prm"), "\"2\",\"T\",\"START.DAT\",\"ATDT,,\"\r\n");

    // A fresh state, so START.DAT and the commas of the modem string can only have come from the
    // file. What was written from defaultFile is read back into dataFile.
    ManagerState back;
    manager::readParameterFile(back);
    EXPECT_EQ(back.dataFile, "START.DAT");
    EXPECT_EQ(back.modemString, "ATDT,,");
}

// A directory with something in it holds the name QUIL.PRM, so a file cannot be put in its place
// and the write has to fail.
TEST(ParameterFile, AFailedWriteLeavesNoPartFileBehind) {
    TempDir dir;
    ChangeDir inDir(dir.path());
    std::filesystem::create_directories(dir / "QUIL.PRM" / "inside");
    ManagerState state;
    state.defaultFile = "QUIL.DAT";
    EXPECT_THROW(manager::writeParameterFile(state), platform::Error);
    // Counts the top level only, since directory_iterator does not go into folders. The one entry
    // allowed is the QUIL.PRM directory; a second would be a leftover of the failed write.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
    EXPECT_TRUE(std::filesystem::exists(dir / "QUIL.PRM" / "inside"));
}

TEST(ParameterFile, StartUpReportsAShortFileAndGoesOnWithWhatItRead) {
    ManagerHarness m;
    m.writeText("QUIL.PRM", "\"2\",\"T\"\r\n");
    // No key is scripted, so the script runs out while the report waits for one, and start() gives
    // false.
    EXPECT_FALSE(m.start());
    EXPECT_EQ(m.screen.viewPage(), 2);
    EXPECT_EQ(m.text(25, 20, 33), "ERROR NUMBER  62  - PRESS ANY KEY");
}

TEST(ParameterFile, AfterTheReportStartUpCompletes) {
    ManagerHarness m;
    m.writeText("QUIL.PRM", "\"2\",\"T\"\r\n");
    m.writeCards("QUIL.DAT", {"ADAMS"});
    // Answers the report. Start-up then goes on to open the card file, whose name comes from the
    // built-in value because the short line did not reach it.
    m.press({platform::Key::character(' ')});
    m.start();
    EXPECT_EQ(m.state().comPort, "2");
    EXPECT_EQ(m.state().dialMode, "T");
    EXPECT_EQ(m.state().defaultFile, "QUIL.DAT");
    EXPECT_EQ(m.text(15, 12, 5), "ADAMS");
    // The report took 33 columns from column 20; all of them must be blank again once the key is
    // pressed.
    EXPECT_EQ(m.text(25, 20, 33), std::string(33, ' '));
}

}  // namespace
}  // namespace quendle::test
