// The card manager, as a process of its own, on card files it cannot change
// and on a full disk: every change is refused or fails with the system's
// message, the cards can still be browsed, and the file stays as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cardfile/card_record.h"
#include "tests/support/fault_tools.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace quendle::test {
namespace {

namespace fs = std::filesystem;
using cardfile::CardRecord;
using cardfile::Field;
using Strings = std::vector<std::string>;

// Builds the bytes of a card file holding `count` cards, so cardsNamed(20) gives NAME 00 to NAME
// 19. One record is reused and only its name field is set, which leaves the other fields the same
// on every card.
std::string cardsNamed(int count) {
    std::string bytes;
    CardRecord r;
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "NAME %02d", i);
        r.setField(Field::Name, name);
        bytes += r.bytes();
    }
    return bytes;
}

// Runs the driver inside `dir`, because it finds QUIL.DAT through its working directory. The ASAN
// option only matters in a sanitizer build, where it turns off the leak check at exit.
ProgramRun driverRun(const fs::path& dir, const std::string& command) {
    ProgramRun run;
    run.args = {command};
    run.cwd = dir;
    run.env = {{"ASAN_OPTIONS", "detect_leaks=0"}};
    return run;
}

// A protection in force while the object lives; none when it cannot be made.
class Protection {
public:
    // The protection is applied during construction, and its result decides whether there is
    // anything to undo. A caller has to ask applied() before relying on it.
    Protection(std::function<bool()> apply, std::function<void()> undo)
        : undo_(std::move(undo)), applied_(apply()) {}
    // An immutable flag left behind would keep the files from being deleted, so the undo has to
    // run on every way out of the test, a skip included.
    ~Protection() {
        if (applied_) undo_();
    }
    bool applied() const { return applied_; }

private:
    std::function<void()> undo_;
    bool applied_;
};

struct ProtectionCase {
    const char* label;
    // Made on the directory holding QUIL.DAT.
    std::function<std::unique_ptr<Protection>(const fs::path&)> make;
    // Set when the driver itself is started on a read-only view of the directory. Nothing is then
    // changed on the directory beforehand, so `make` stays null.
    bool readOnlyMount = false;
};

// Found by GoogleTest when it prints a parameter, so a failure shows the label instead of raw
// bytes.
void PrintTo(const ProtectionCase& c, std::ostream* os) {
    *os << c.label;
}

// On a file the flag blocks writing, renaming and deleting. On a directory it blocks adding and
// removing names, while the files inside can still be written. chattr needs privileges and a file
// system that knows the flag; a nonzero status turns into applied() being false. Both lambdas hold
// their own copy of the path because the undo runs long after this function has returned.
std::unique_ptr<Protection> immutable(const fs::path& path) {
    return std::make_unique<Protection>(
        [path] {
            return runCommand({"chattr", "+i", path.string()}).status == 0;
        },
        [path] {
            runCommand({"chattr", "-i", path.string()});
        });
}

class ReadOnlyCardFile : public testing::TestWithParam<ProtectionCase> {};

TEST_P(ReadOnlyCardFile, IsBrowsedAndEveryChangeIsRefusedUnwritten) {
    const ProtectionCase& c = GetParam();
    const std::string before = cardsNamed(20);
    for (const char* command : {"add", "modify", "delete", "import"}) {
        SCOPED_TRACE(command);
        TempDir dir;
        // The file has to be there before the protection is made, since an immutable directory
        // would not accept it.
        writeFile(dir / "QUIL.DAT", before);
        std::optional<ProgramResult> r;
        {
            // The inner block lifts the protection before the file is checked and before `dir`
            // goes. `r` is declared outside it so that the output outlives the protection. For the
            // read-only mount `p` is null, and the test of c.make keeps it from being
            // dereferenced.
            std::unique_ptr<Protection> p = c.make ? c.make(dir.path()) : nullptr;
            // A skip returns from the whole test, so the remaining commands are not tried either.
            if (c.make && !p->applied()) GTEST_SKIP() << c.label << " cannot be made here";
            if (c.readOnlyMount) {
                r = runInReadOnlyDirectory("card_edit_driver", {command}, dir.path());
                if (!r) GTEST_SKIP() << "no private mount namespace here";
            } else {
                r = runProgram("card_edit_driver", driverRun(dir.path(), command));
            }
        }
        EXPECT_EQ(r->status, 0);
        // The bar closes the number, so CARDS 200 would not match.
        EXPECT_NE(r->out.find("CARDS 20|"), std::string::npos) << r->out;
        EXPECT_NE(r->out.find("DISK WRITE PROTECTED - PRESS ANY KEY"), std::string::npos) << r->out;
        // The card file stays open and readable (error 52: no file open).
        EXPECT_EQ(r->out.find("ERROR NUMBER  52"), std::string::npos) << r->out;
        EXPECT_EQ(readFile(dir / "QUIL.DAT"), before);
        Strings left = namesIn(dir.path());
        // The listing may or may not be there, depending on the protection; any other extra name,
        // such as a half-made copy, still fails the comparison.
        std::erase(left, "QUILFILE");  // a listing the protected directory could not lose
        EXPECT_EQ(left, Strings{"QUIL.DAT"});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Protections, ReadOnlyCardFile,
    testing::Values(ProtectionCase{"NoWriteBits",
                                   [](const fs::path& dir) {
                                       fs::path file = dir / "QUIL.DAT";
                                       // The undo is empty because deleting a file depends on the
                                       // permissions of its directory, not on its own write bits.
                                       return std::make_unique<Protection>(
                                           [file] {
                                               fs::permissions(file, fs::perms::owner_read |
                                                                         fs::perms::group_read |
                                                                         fs::perms::others_read);
                                               return true;
                                           },
                                           [] {});
                                   }},
                    ProtectionCase{"ImmutableFile",
                                   [](const fs::path& dir) { return immutable(dir / "QUIL.DAT"); }},
                    ProtectionCase{"ImmutableDirectory",
                                   [](const fs::path& dir) { return immutable(dir); }},
                    ProtectionCase{"ReadOnlyMount", nullptr, true}),
    [](const testing::TestParamInfo<ProtectionCase>& p) { return std::string(p.param.label); });

// A full disk: Add says so and keeps nothing of the card; once there is room
// the next Add leaves a whole file, with no byte that was not written.
TEST(FullDisk, AddKeepsNothingOfTheCardAndTheNextAddOnRoomIsWhole) {
    TempDir dir;
    // `disk` is where the small disk goes, `seed` holds the starting file, and `result` and
    // `roomy` receive what each run leaves. The second run starts from `result`, so it works on
    // exactly what the failed Add left behind.
    for (const char* sub : {"seed", "disk", "result", "roomy"}) fs::create_directory(dir / sub);
    const std::string before = cardsNamed(325);
    writeFile(dir / "seed" / "QUIL.DAT", before);
    // Only this run passes true as the last value, and only this one is expected to meet a full
    // disk.
    auto full = runOnSmallDisk("card_edit_driver", {"add"},
                               {dir / "disk", "200k", dir / "seed", dir / "result", true});
    if (!full) GTEST_SKIP() << "no mount namespace with a tmpfs here";
    EXPECT_NE(full->out.find("DISK FULL - PRESS ANY KEY"), std::string::npos) << full->out;
    EXPECT_NE(full->out.find("CARDS 325|"), std::string::npos) << full->out;
    // The count must not include a card that was never stored.
    EXPECT_EQ(full->out.find("CARDS 326|"), std::string::npos) << full->out;
    EXPECT_EQ(readFile(dir / "result" / "QUIL.DAT"), before);
    EXPECT_EQ(namesIn(dir / "result"), Strings{"QUIL.DAT"});

    auto roomy = runOnSmallDisk("card_edit_driver", {"add"},
                                {dir / "disk", "200k", dir / "result", dir / "roomy"});
    // An assertion and not a skip: the first run has already shown that such a disk can be made
    // here.
    ASSERT_TRUE(roomy);
    const std::string after = readFile(dir / "roomy" / "QUIL.DAT");
    EXPECT_EQ(after.size(), 326 * cardfile::kRecordSize);
    // Space that was reserved or skipped over but never written reads back as zero bytes, so a
    // single one would betray a gap.
    EXPECT_EQ(after.find('\0'), std::string::npos);
    // Generated names have only digits after NAME, so this text can only come from the added card.
    // Its offset must be a multiple of the record size, and the search from one byte further on
    // shows that the failed Add did not leave a second copy.
    std::size_t added = after.find("NAME 10A");
    EXPECT_EQ(added % cardfile::kRecordSize, 0u);
    EXPECT_EQ(after.find("NAME 10A", added + 1), std::string::npos);
}

}  // namespace
}  // namespace quendle::test
