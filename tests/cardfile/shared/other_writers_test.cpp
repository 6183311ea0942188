// The writers beside the card file's own, as root in a folder another user
// can write: the PDF printer's file, an export's destination, divarn's
// source, and a vdir that sync writes over. A link the other user planted
// there is not followed, and the file it leads to comes out byte for byte
// as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cardfile/shared/shared_fixtures.h"
#include "tests/support/temp_dir.h"

namespace quendle::test {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

constexpr const char* kOutside = "an outside file that no writer here may change\n";

// Makes `link` lead to `target`, as the other user.
void plantLink(const fs::path& target, const fs::path& link) {
    ASSERT_TRUE(asOtherUser([&] {
        if (::symlink(target.c_str(), link.c_str()) != 0) ::_exit(1);
    }));
}

class OtherWriters : public testing::Test {
protected:
    void SetUp() override {
        if (!canActAsOtherUser()) GTEST_SKIP() << "needs root to act as another user";
        ::chmod(dir_.path().c_str(), 0755);
    }

    // A fresh shared folder of `kind` with a card file, and the victim's
    // folder beside it holding the outside file.
    void prepare(SharedKind kind) {
        fs::remove_all(dir_ / "S");
        fs::create_directories(victim_);
        makeShared(shared_, kind);
        writeFile(victim_ / "file", kOutside);
        writeFile(shared_ / "CARDS.DAT", card("ADAMS ANN") + card("BROWN BOB"));
    }

    void expectOutsideUntouched() const {
        EXPECT_EQ(readFile(victim_ / "file"), kOutside);
        EXPECT_EQ(namesIn(victim_), Strings{"file"});
    }

    ProgramResult print(const std::string& target) const {
        return runIn(shared_, "pindrel", {"CARDS.DAT"},
                     {"env", "QUENDLE_LPT1=" + target, "QUENDLE_PAPER=card"});
    }

    TempDir dir_;
    const fs::path victim_ = dir_ / "S" / "victim";
    const fs::path shared_ = dir_ / "S" / "shared";
};

TEST_F(OtherWriters, AnotherUsersLinkIsNotFollowed) {
    for (SharedKind kind : {SharedKind::Sticky, SharedKind::Group}) {
        SCOPED_TRACE(kind == SharedKind::Sticky ? "sticky folder" : "group folder");
        prepare(kind);
        for (const char* name : {"cards.pdf", "out.vcf", "SRC.DAT"}) {
            plantLink(victim_ / "file", shared_ / name);
        }

        // A printer that cannot be reached, as a FIFO in the PDF's place is.
        ProgramResult printed = print("pdf:cards.pdf");
        EXPECT_EQ(printed.status, 152);
        EXPECT_EQ(printed.err, std::string("printer pdf:cards.pdf: ") + kRefused + "\n");

        ProgramResult exported = runIn(shared_, "cardport", {"export", "CARDS.DAT", "out.vcf"});
        EXPECT_EQ(exported.status, 1);
        EXPECT_EQ(exported.err, std::string("cardport: out.vcf: ") + kRefused + "\n");

        // divarn would lock the source beside the file the link leads to.
        ProgramResult split = runIn(shared_, "divarn", {"SRC.DAT", "ONE.DAT", "TWO.DAT", "M"});
        EXPECT_EQ(split.status, 255);
        EXPECT_TRUE(split.err.ends_with(std::string("\nSRC.DAT: ") + kRefused + "\n")) << split.err;

        expectOutsideUntouched();
        for (const char* name : {"cards.pdf", "out.vcf", "SRC.DAT"}) {
            EXPECT_TRUE(fs::is_symlink(shared_ / name)) << name;
        }
        EXPECT_EQ(namesIn(shared_), (Strings{"CARDS.DAT", "SRC.DAT", "cards.pdf", "out.vcf"}));
    }
}

// Root's own link, and one the folder's owner made in a folder only the
// owner may write, lead to the file the PDF and the export replace; the link
// stays.
TEST_F(OtherWriters, ATrustedLinkLeadsToTheFileWritten) {
    prepare(SharedKind::Sticky);
    fs::create_symlink(victim_ / "file", shared_ / "cards.pdf");
    ProgramResult printed = print("pdf:cards.pdf");
    EXPECT_EQ(printed.status, 0) << printed.err;
    EXPECT_TRUE(readFile(victim_ / "file").starts_with("%PDF-"));
    EXPECT_TRUE(fs::is_symlink(shared_ / "cards.pdf"));

    writeFile(victim_ / "file", kOutside);
    fs::create_symlink(victim_ / "file", shared_ / "out.vcf");
    ProgramResult exported = runIn(shared_, "cardport", {"export", "CARDS.DAT", "out.vcf"});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_NE(readFile(victim_ / "file").find("BEGIN:VCARD"), std::string::npos);
    EXPECT_TRUE(fs::is_symlink(shared_ / "out.vcf"));
    EXPECT_EQ(namesIn(victim_), Strings{"file"});
}

// A vdir's cards are its regular files: a card's file that the other user
// turned into a link is no card file there. Sync neither follows nor removes
// the link, and writes the card changed here to a file of its own.
TEST_F(OtherWriters, SyncLeavesAnotherUsersLinkInAVdirAlone) {
    for (SharedKind kind : {SharedKind::Sticky, SharedKind::Group}) {
        SCOPED_TRACE(kind == SharedKind::Sticky ? "sticky folder" : "group folder");
        prepare(kind);
        const fs::path vdir = shared_ / "vdir";
        makeShared(vdir, kind);
        ProgramResult first = runIn(shared_, "cardport", {"sync", "CARDS.DAT", "vdir"});
        ASSERT_EQ(first.status, 0) << first.err;
        fs::path planted;
        for (const std::string& name : namesIn(vdir)) {
            if (name.ends_with(".vcf") &&
                readFile(vdir / name).find("ADAMS") != std::string::npos) {
                planted = vdir / name;
            }
        }
        ASSERT_FALSE(planted.empty());
        // The card changed here, its file replaced there by a link.
        writeFile(shared_ / "CARDS.DAT", card("ADAMS ANNE") + card("BROWN BOB"));
        fs::remove(planted);
        plantLink(victim_ / "file", planted);

        ProgramResult second = runIn(shared_, "cardport", {"sync", "CARDS.DAT", "vdir"});
        EXPECT_EQ(second.status, 0) << second.err;
        expectOutsideUntouched();
        // The link is left as it is, and the card changed here is written
        // to a file of its own.
        EXPECT_EQ(fs::read_symlink(planted), victim_ / "file");
        int written = 0;
        for (const std::string& name : namesIn(vdir)) {
            const fs::path path = vdir / name;
            if (name.ends_with(".vcf") && !fs::is_symlink(path) &&
                readFile(path).find("FN:ADAMS ANNE") != std::string::npos) {
                ++written;
            }
        }
        EXPECT_EQ(written, 1);
    }
}

}  // namespace
}  // namespace quendle::test
