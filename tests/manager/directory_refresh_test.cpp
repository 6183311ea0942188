// The directory listing "QUILFILE" and the file list read from it.
#include "manager/files/directory_refresh.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "manager/files/file_list.h"
#include "platform/os/error.h"
#include "tests/manager/manager_harness.h"

namespace quendle::test {
namespace {

using manager::dosListForm;
using manager::fileListFromListing;

// The form is the base name in capitals, padded to eight characters, then a space and DAT, so the
// extension starts at character ten: QUIL gets four padding spaces plus the separator. A base of
// nine characters, a second dot, an empty base, a space, a plus sign or a byte outside ASCII gives
// no form.
TEST(DosListForm, EightThreeNamesWithTheExtensionDatOnly) {
    struct Case {
        const char* name;
        std::optional<std::string> form;
    };
    const Case cases[] = {
        {"QUIL.DAT", "QUIL     DAT"},
        {"quil.dat", "QUIL     DAT"},
        {"Cards.Dat", "CARDS    DAT"},
        {"ABCDEFGH.DAT", "ABCDEFGH DAT"},
        {"A1_$-~!.DAT", "A1_$-~!  DAT"},
        {"ABCDEFGHI.DAT", std::nullopt},
        {"A.B.DAT", std::nullopt},
        {".DAT", std::nullopt},
        {"NOTES.TXT", std::nullopt},
        {"X.DATA", std::nullopt},
        {"X.DA", std::nullopt},
        {"MY CARD.DAT", std::nullopt},
        {"X+Y.DAT", std::nullopt},
        {"QUILFILE", std::nullopt},
        {"M\xC3\x9CLL.DAT", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(dosListForm(c.name), c.form) << c.name;
}

// The whole listing is sorted, headings included, so blank lines come first, then lines starting
// with spaces, then the files. The size is right-aligned in nine places; the ten-digit one is
// printed whole and pushes its date one place right. Hour 0 shows as 12 with a, hour 12 as 12 with
// p, and 13:07 as 1:07p.
TEST(DirectoryListing, SortedDirStyleLinesEndedByCrLf) {
    manager::DirectoryFacts facts;
    facts.directory = "/home/user/cards";
    facts.files = {{"QUIL     DAT", 302, {2024, 3, 5, 13, 7, 0}},
                   {"ADDRESS  DAT", 1234567890, {1999, 11, 30, 0, 45, 0}},
                   {"NOON     DAT", 0, {2000, 1, 2, 12, 0, 0}}};
    facts.bytesFree = 4096;
    EXPECT_EQ(manager::formatDirectoryListing(facts),
              "\r\n"
              "\r\n"
              "        3 File(s)      4096 bytes free\r\n"
              " Directory of  /home/user/cards\r\n"
              " Volume in drive C has no label\r\n"
              "ADDRESS  DAT1234567890  11-30-99  12:45a\r\n"
              "NOON     DAT        0   1-02-00  12:00p\r\n"
              "QUIL     DAT      302   3-05-24   1:07p\r\n");
}

// Without files one line replaces both the count and the free bytes, and it sorts last because F
// comes after a space.
TEST(DirectoryListing, NoCardFilesListsAsFileNotFound) {
    manager::DirectoryFacts facts;
    facts.directory = "/d";
    EXPECT_EQ(manager::formatDirectoryListing(facts),
              "\r\n\r\n Directory of  /d\r\n Volume in drive C has no label\r\nFile not found\r\n");
}

class ListingInDirectory : public ::testing::Test {
protected:
    // The expected lines hold clock times, so the zone is pinned to UTC, matching the UTC times
    // that touch() sets.
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // Copied into a string because setenv may invalidate the pointer getenv returned. An unset
        // TZ stays nullopt, so TearDown can tell it from an empty one and remove the variable
        // again.
        if (tz) savedTz_ = tz;
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
    }
    void TearDown() override {
        if (savedTz_) {
            ::setenv("TZ", savedTz_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

    // The bytes are written before the times are set, since writing would move the modification
    // time to now. `at` is read as UTC, and it is taken by value because timegm may normalise its
    // fields.
    void touch(const std::string& name, std::string_view bytes, std::tm at) {
        writeFile(dir / name, bytes);
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = ::timegm(&at);
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ASSERT_EQ(::utimensat(AT_FDCWD, (dir / name).c_str(), times, 0), 0);
    }

    // dir must be declared before inDir, which is built from its path; members are destroyed in
    // reverse, so inDir goes first.
    TempDir dir;
    ChangeDir inDir{dir.path()};
    std::optional<std::string> savedTz_;
};

// Splits at CR LF and drops the ends. An unfinished last line is left out and fails the check
// below: "a\r\nb" stops at 3 of 4 characters. Empty text gives no lines and passes.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) break;
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    EXPECT_EQ(at, text.size()) << "every line ends with CR LF";
    return lines;
}

TEST_F(ListingInDirectory, ListsTheCardFilesOfTheCurrentDirectory) {
    std::tm march{};
    // tm_year counts from 1900 and tm_mon from 0, so this is March 2024.
    march.tm_year = 124;
    march.tm_mon = 2;
    march.tm_mday = 5;
    march.tm_hour = 13;
    march.tm_min = 7;
    touch("quil.dat", std::string(302, 'x'), march);
    touch("Cards.Dat", "", march);
    touch("toolongname.dat", "", march);
    touch("notes.txt", "", march);
    touch("my card.dat", "", march);
    // Both names would pass dosListForm, so these entries show that a directory and a link without
    // a target are left out on account of what they are.
    std::filesystem::create_directory(dir / "SUB.DAT");
    std::filesystem::create_symlink("missing.dat", dir / "LINK.DAT");

    manager::writeDirectoryListing();

    std::string listing = readFile(dir / "QUILFILE");
    auto lines = linesOf(listing);
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "CARDS    DAT        0   3-05-24   1:07p"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "QUIL     DAT      302   3-05-24   1:07p"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), " Volume in drive C has no label"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         " Directory of  " + std::filesystem::current_path().string()),
              1);
    // Index 2 follows the two blank lines. Just the first 18 characters are compared, because the
    // free space after them depends on the machine.
    EXPECT_EQ(lines[2].substr(0, 18), "        2 File(s) ");
    // Two blank lines, the count, the directory, the volume and two files.
    EXPECT_EQ(lines.size(), 7u);
    EXPECT_EQ(fileListFromListing(listing),
              (std::vector<std::string>{"CARDS    DAT", "QUIL     DAT"}));
}

TEST_F(ListingInDirectory, ReplacesAnEarlierListingAndLeavesNoOtherFile) {
    writeFile(dir / "QUILFILE", "old listing\r\n");
    writeFile(dir / "A.DAT", "");
    manager::writeDirectoryListing();
    EXPECT_EQ(fileListFromListing(readFile(dir / "QUILFILE")),
              std::vector<std::string>{"A        DAT"});
    // Counting entries catches a temporary file left behind: just A.DAT and QUILFILE may remain.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 2u);
}

// Position alone decides, so DAT inside a path or volume label does not count. A line may end in
// CR LF, in LF or with the text itself, and the names keep the listing's order.
TEST(FileList, TakesTheLinesWhoseCharactersTenToTwelveAreDat) {
    std::string listing =
        "\r\n"
        "        3 File(s)   1234567 bytes free\r\n"
        " Directory of  C:\\DATA\\DAT\r\n"
        " Volume in drive C is DATDISK\r\n"
        "ABCDEFGH DAT     1510   3-14-88   1:23p\r\n"
        "QUIL     DAT      302   3-14-88   1:25p\n"
        "NOTES    TXT       10   3-14-88   1:25p\r\n"
        "SHORT    DA\r\n"
        "X        DAT";
    EXPECT_EQ(fileListFromListing(listing),
              (std::vector<std::string>{"ABCDEFGH DAT", "QUIL     DAT", "X        DAT"}));
}

TEST(FileList, StartUpListsTheDirectoryAndReadsTheList) {
    ManagerHarness m;
    m.writeCards("OTHER.DAT", {"ADAMS"});
    m.start();
    EXPECT_TRUE(m.exists("QUILFILE"));
    // The test writes just OTHER.DAT; QUIL.DAT comes from start().
    EXPECT_EQ(m.state().fileList, (std::vector<std::string>{"OTHER    DAT", "QUIL     DAT"}));
    EXPECT_EQ(m.state().fileCount, 2);
    EXPECT_EQ(m.state().shellCommand, "DIR *.DAT | SORT > QUILFILE");
}

TEST(FileList, AMissingListingIsFileNotFound) {
    TempDir dir;
    ChangeDir inDir(dir.path());
    manager::ManagerState state;
    state.fileList = {"OLD      DAT"};
    state.fileCount = 1;
    try {
        manager::readFileList(state);
        FAIL() << "no error";
    } catch (const platform::Error& error) {
        EXPECT_EQ(error.code(), platform::code::kFileNotFound);
    }
    // The count must be cleared even though reading failed, so the old value of 1 does not outlive
    // the error.
    EXPECT_EQ(state.fileCount, 0);
}

TEST(FileList, TheRefreshForACallerReturnsBeforeReadingTheList) {
    ManagerHarness m;
    m.writeCards("A.DAT", {"ADAMS"});
    // With this flag set the listing is still written, but the list in the state keeps its old
    // entry, which serves as the marker here.
    m.state().dirRefreshReturns = true;
    m.state().fileList = {"OLD      DAT"};
    manager::refreshDirectory(m.session);
    EXPECT_EQ(fileListFromListing(m.fileBytes("QUILFILE")),
              std::vector<std::string>{"A        DAT"});
    EXPECT_EQ(m.state().fileList, std::vector<std::string>{"OLD      DAT"});
}

}  // namespace
}  // namespace quendle::test
