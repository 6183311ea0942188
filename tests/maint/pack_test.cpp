// trunsel run as a real process: card files in; output, standard error,
// exit status and the bytes of the card files out.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/maint/maint_fixtures.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace quendle::test {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Runs the trunsel program on card files in a fresh temporary directory and compares its two
// output streams, its exit status and the files left behind with fixed expectations. Packing
// rewrites a card file under its own name without its deleted, empty and incomplete records. The
// table-driven suite covers which records stay; the single tests cover bad names, links,
// permissions and other directories. Directory listings are compared as well as contents, so a
// leftover work file fails a test even when the packed bytes are right.
const std::string kBanner = "Trunsel V1.01\n";

ProgramResult trunsel(const TempDir& dir, const Strings& args) {
    return runProgram("trunsel", runIn(dir.path(), args));
}

struct PackCase {
    const char* what;
    std::string before;
    std::string after;
};

// googletest picks this up by argument-dependent lookup, so it has to stay in the namespace of
// PackCase. Without it a failure would print the raw record bytes.
void PrintTo(const PackCase& c, std::ostream* os) {
    *os << c.what;
}

class TrunselPacks : public testing::TestWithParam<PackCase> {};

TEST_P(TrunselPacks, KeepingLiveRecordsByteForByteAndInOrder) {
    TempDir dir;
    writeFile(dir / "CARDS.DAT", GetParam().before);
    ProgramResult r = trunsel(dir, {"CARDS.DAT"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kBanner + "Processing CARDS.DAT\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readFile(dir / "CARDS.DAT"), GetParam().after);
    EXPECT_EQ(namesIn(dir.path()), Strings{"CARDS.DAT"});
}

const std::string kAbc = cards({"ADAMS BOB", "BAKER AL", "SMITH JO"});

// A record is judged by its first byte alone: "~" marks it deleted and a space marks it empty. So
// "A~B" and "Z " stay, while " LEADING" goes although text follows the space. The 150 bytes of "X"
// are shorter than a record and are cut off, and a file with no live record ends up with no bytes
// but still exists.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrunselPacks,
    testing::Values(PackCase{"nothing to drop", kAbc, kAbc},
                    PackCase{"deleted and empty records anywhere",
                             kDeletedCard + card("ADAMS BOB") + kEmptyRecord + kDeletedCard +
                                 card("SMITH JO") + kEmptyRecord,
                             cards({"ADAMS BOB", "SMITH JO"})},
                    PackCase{"only deleted and empty records", kDeletedCard + kEmptyRecord, ""},
                    PackCase{"an empty file", "", ""},
                    PackCase{"an incomplete record at the end", kAbc + std::string(150, 'X'), kAbc},
                    PackCase{"only the first byte marks a record",
                             cards({"A~B", " LEADING", "~", "Z "}), cards({"A~B", "Z "})}));

// Status 255 stands for a wrong call, 1 for a file that could not be packed. The banner still goes
// to standard output, the usage line to standard error.
TEST(Trunsel, WithoutANameShowsTheUsageLine) {
    TempDir dir;
    ProgramResult r = trunsel(dir, {});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, kBanner);
    EXPECT_EQ(r.err, "Usage:  trunsel file1 [file2 ... ]\n");
}

TEST(Trunsel, GoesOnAfterAFileItCannotOpenAndInterleavesItsStreamsInOrder) {
    TempDir dir;
    writeFile(dir / "A.DAT", kDeletedCard + card("ADAMS BOB"));
    writeFile(dir / "C.DAT", card("CARR AL") + kEmptyRecord);
    // Both streams arrive in r.out here, so the error line must appear right after the
    // "Processing" line of its own file.
    ProgramResult r =
        runProgram("trunsel", runInOneStream(dir.path(), {"A.DAT", "NOPE.DAT", "C.DAT"}));
    // A file not packed is a failure of the run.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kBanner +
                         "Processing A.DAT\n"
                         "Processing NOPE.DAT\n"
                         "  Input file open: No such file or directory\n"
                         "Processing C.DAT\n");
    EXPECT_EQ(readFile(dir / "A.DAT"), card("ADAMS BOB"));
    EXPECT_EQ(readFile(dir / "C.DAT"), card("CARR AL"));
}

TEST(Trunsel, ReportsWhatItCannotOpenAsACardFile) {
    TempDir dir;
    fs::create_directory(dir / "DIR.DAT");
    // An assertion, because the PIPE.DAT case below means nothing without the pipe.
    ASSERT_EQ(::mkfifo((dir / "PIPE.DAT").c_str(), 0600), 0);
    // Taken after the setup, so the listing includes DIR.DAT and PIPE.DAT.
    const Strings before = namesIn(dir.path());
    // "*.DAT" would match both entries as a pattern; the expected error shows that it is taken as
    // a literal name. Opening a pipe without a writer would normally block, so that case also
    // shows that the run comes to an end.
    const std::pair<std::string, std::string> cases[] = {
        {"NOPE.DAT", "No such file or directory"}, {"*.DAT", "No such file or directory"},
        {"", "No such file or directory"},         {"DIR.DAT", "Is a directory"},
        {"PIPE.DAT", "Operation not supported"},
    };
    for (const auto& [name, text] : cases) {
        ProgramResult r = trunsel(dir, {name});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, kBanner + "Processing " + name + "\n");
        EXPECT_EQ(r.err, "  Input file open: " + text + "\n");
    }
    EXPECT_EQ(namesIn(dir.path()), before);
}

TEST(Trunsel, FindsTheCardFileWhateverTheCaseOfItsName) {
    TempDir dir;
    writeFile(dir / "quil.dat", kDeletedCard + kAbc);
    ProgramResult r = trunsel(dir, {"QUIL.DAT"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readFile(dir / "quil.dat"), kAbc);
    // The packed file keeps the spelling found on disk; no second file named QUIL.DAT appears.
    EXPECT_EQ(namesIn(dir.path()), Strings{"quil.dat"});
}

TEST(Trunsel, LeavesAReadOnlyCardFileAsItWas) {
    TempDir dir;
    const std::string before = kDeletedCard + kAbc;
    writeFile(dir / "CARDS.DAT", before);
    // The directory stays writable, so replacing the file by a rename would still be possible. The
    // test requires trunsel to respect the mode of the file itself.
    fs::permissions(dir / "CARDS.DAT", fs::perms::owner_read | fs::perms::group_read);
    ProgramResult r = trunsel(dir, {"CARDS.DAT"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kBanner + "Processing CARDS.DAT\n");
    EXPECT_EQ(r.err, "  Input file delete - abort: Permission denied\n");
    EXPECT_EQ(readFile(dir / "CARDS.DAT"), before);
    EXPECT_EQ(namesIn(dir.path()), Strings{"CARDS.DAT"});
}

TEST(Trunsel, KeepsThePermissionsOfTheCardFile) {
    TempDir dir;
    writeFile(dir / "CARDS.DAT", kDeletedCard + kAbc);
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(dir / "CARDS.DAT", mode);
    trunsel(dir, {"CARDS.DAT"});
    // Shows that the file really was rewritten; an untouched file would keep its mode anyway.
    EXPECT_EQ(readFile(dir / "CARDS.DAT"), kAbc);
    EXPECT_EQ(fs::status(dir / "CARDS.DAT").permissions(), mode);
}

TEST(Trunsel, PacksTheFileALinkLeadsToAndKeepsTheLink) {
    TempDir dir;
    fs::create_directory(dir / "real");
    writeFile(dir / "real" / "REAL.DAT", kDeletedCard + kAbc);
    // The target of the link is relative to the directory that holds the link. A rename onto
    // LINK.DAT itself would put a regular file in place of the link.
    fs::create_symlink("real/REAL.DAT", dir / "LINK.DAT");
    ProgramResult r = trunsel(dir, {"LINK.DAT"});
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(fs::is_symlink(dir / "LINK.DAT"));
    EXPECT_EQ(readFile(dir / "real" / "REAL.DAT"), kAbc);
    EXPECT_EQ(namesIn(dir / "real"), Strings{"REAL.DAT"});
    EXPECT_EQ(namesIn(dir.path()), (Strings{"LINK.DAT", "real"}));
}

TEST(Trunsel, PacksACardFileInAnotherDirectory) {
    TempDir dir;
    fs::create_directory(dir / "sub");
    writeFile(dir / "sub" / "CARDS.DAT", kAbc + kDeletedCard);
    ProgramResult r = trunsel(dir, {"sub/CARDS.DAT"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readFile(dir / "sub" / "CARDS.DAT"), kAbc);
    // Both directories are listed, so a work file left in either one is noticed.
    EXPECT_EQ(namesIn(dir / "sub"), Strings{"CARDS.DAT"});
    EXPECT_EQ(namesIn(dir.path()), Strings{"sub"});
}

}  // namespace
}  // namespace quendle::test
