// Names planted by another user in a folder both can write: a link in the
// card file's place or the lock file's, a lock file that names the owner's
// files, a hard link to the owner's file; and root obeying a file's mode.
// Each outside or owner's file must come out byte for byte as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/cardfile/shared/shared_fixtures.h"
#include "tests/support/temp_dir.h"

namespace quendle::test {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Bytes that a pack would change: a deleted card among live ones.
std::string packable() {
    return card("ADAMS ANN") + card("~DELETED") + card("BROWN BOB");
}

// A system file's likeness: 1302 bytes of text lines.
std::string outsideText() {
    std::string text;
    for (int i = 0; text.size() < 1302; ++i) {
        text +=
            "user" + std::to_string(i) + ":x:" + std::to_string(1000 + i) + ":100::/home:/bin/sh\n";
    }
    text.resize(1302);
    text.back() = '\n';
    return text;
}

bool hasText(const ProgramResult& r, const std::string& text) {
    return r.err.find(text) != std::string::npos || r.out.find(text) != std::string::npos;
}

class SharedFolder : public testing::Test {
protected:
    void SetUp() override {
        if (!canActAsOtherUser()) GTEST_SKIP() << "needs root to act as another user";
        ::chmod(dir_.path().c_str(), 0755);
    }
    fs::path at(const std::string& name) const { return dir_ / name; }

    TempDir dir_;
};

// Every writer, as root in a shared folder, on a card file that is another
// user's link to an outside file: refused, nothing written there or beside it.
TEST_F(SharedFolder, ACardFileLinkOfAnotherUserIsNotFollowed) {
    for (SharedKind kind : {SharedKind::Sticky, SharedKind::Group}) {
        SCOPED_TRACE(kind == SharedKind::Sticky ? "sticky folder" : "group folder");
        fs::remove_all(at("S"));
        const fs::path victim = at("S") / "victim";
        const fs::path shared = at("S") / "shared";
        fs::create_directories(victim);
        makeShared(shared, kind);
        writeFile(victim / "passwd", outsideText());
        writeFile(shared / "contacts.vcf", vcardsOf({"Cole Cy"}));
        ASSERT_TRUE(asOtherUser([&] {
            if (::symlink((victim / "passwd").c_str(), (shared / "QUIL.DAT").c_str()) != 0) {
                ::_exit(1);
            }
        }));
        const std::string refusal = std::string("QUIL.DAT: ") + kRefused;

        ProgramResult packed = runIn(shared, "trunsel", {"QUIL.DAT"});
        EXPECT_EQ(packed.status, 1);
        EXPECT_EQ(packed.err, "  Input file open: " + refusal + "\n");
        ProgramResult imported = runIn(shared, "cardport", {"import", "contacts.vcf", "QUIL.DAT"});
        EXPECT_EQ(imported.status, 1);
        EXPECT_EQ(imported.err, "cardport: " + refusal + "\ncardport: nothing written\n");
        ProgramResult synced = runIn(shared, "cardport", {"sync", "QUIL.DAT", "vdir"});
        EXPECT_EQ(synced.status, 1);
        EXPECT_EQ(synced.err, "cardport: " + refusal + "\n");
        // The card manager reports it on its error line, and adds nothing.
        ProgramResult added = runIn(shared, "card_edit_driver", {"add"});
        EXPECT_NE(added.out.find("ERROR NUMBER  76"), std::string::npos) << added.out;

        EXPECT_EQ(readFile(victim / "passwd"), outsideText());
        EXPECT_EQ(namesIn(victim), Strings{"passwd"});
        EXPECT_TRUE(fs::is_symlink(shared / "QUIL.DAT"));
        for (const std::string& name : namesIn(shared)) EXPECT_NE(name, ".QUIL.DAT.LCK");
    }
}

// A link is followed when whoever made it could have renamed the file anyway:
// the user, root, or the folder's owner in a folder no one else may write.
TEST_F(SharedFolder, ALinkIsFollowedOnlyWhenItsOwnerCouldHaveRenamedTheFile) {
    struct Case {
        const char* what;
        bool byOther;  // the link made by the other user, else by root
        bool otherOwnsFolder;
        mode_t folderMode;
        bool followed;
    };
    const Case cases[] = {
        {"root's link in a group folder", false, false, 02775, true},
        {"root's link in a sticky folder", false, false, 01777, true},
        {"the owner's link in the owner's closed folder", true, true, 0755, true},
        {"the owner's link in the owner's group-writable folder", true, true, 0775, false},
        {"another's link in a group folder", true, false, 02775, false},
    };
    const fs::path real = at("real");
    fs::create_directories(real);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = at("links");
        fs::remove_all(folder);
        fs::create_directories(folder);
        [[maybe_unused]] int owned =
            ::chown(folder.c_str(), c.otherOwnsFolder ? kOtherUser : 0, kOtherUser);
        ::chmod(folder.c_str(), c.folderMode);
        writeFile(real / "CARDS.DAT", packable());
        auto plant = [&] {
            return ::symlink((real / "CARDS.DAT").c_str(), (folder / "CARDS.DAT").c_str());
        };
        if (c.byOther) {
            ASSERT_TRUE(asOtherUser([&] {
                if (plant() != 0) ::_exit(1);
            }));
        } else {
            ASSERT_EQ(plant(), 0);
        }
        ProgramResult r = runIn(folder, "trunsel", {"CARDS.DAT"});
        EXPECT_EQ(r.status, c.followed ? 0 : 1) << r.err;
        EXPECT_EQ(readFile(real / "CARDS.DAT"),
                  c.followed ? card("ADAMS ANN") + card("BROWN BOB") : packable());
        EXPECT_EQ(hasText(r, kRefused), !c.followed) << r.err;
        EXPECT_TRUE(fs::is_symlink(folder / "CARDS.DAT"));
    }
}

// A lock file another user planted is locked but neither written nor
// believed: the owner's files that it names stay, and so does the lock file.
TEST_F(SharedFolder, APlantedLockFileNamesNothingThatIsRemoved) {
    const fs::path shared = at("sticky");
    makeShared(shared, SharedKind::Sticky);
    writeFile(shared / "QUILFILE", "a listing\n");
    writeFile(shared / "QUARTERS", "the owner's, mode 000\n");
    ::chmod((shared / "QUARTERS").c_str(), 0);
    writeFile(shared / "QUzzzzzz", "the owner's too\n");
    ::chmod((shared / "QUzzzzzz").c_str(), 0);
    struct stat named {};
    ASSERT_EQ(::stat((shared / "QUzzzzzz").c_str(), &named), 0);
    const std::string planted = "1\nQUILFILE\n" + std::to_string(named.st_dev) + " " +
                                std::to_string(named.st_ino) + " QUzzzzzz\n";
    writeFile(shared / "contacts.vcf", vcardsOf({"Cole Cy"}));
    for (const char* lockFile : {".QUIL.DAT.LCK", ".OTHER.DAT.LCK"}) {
        ASSERT_TRUE(asOtherUser([&] { std::ofstream(shared / lockFile) << planted; }));
    }
    writeFile(shared / "QUIL.DAT", packable());

    ProgramResult packed = runIn(shared, "trunsel", {"QUIL.DAT"});
    EXPECT_EQ(packed.status, 0) << packed.err;
    EXPECT_EQ(readFile(shared / "QUIL.DAT"), card("ADAMS ANN") + card("BROWN BOB"));
    ProgramResult imported = runIn(shared, "cardport", {"import", "contacts.vcf", "QUIL.DAT"});
    EXPECT_EQ(imported.status, 0) << imported.err;
    ProgramResult synced = runIn(shared, "cardport", {"sync", "QUIL.DAT", "vdir"});
    EXPECT_EQ(synced.status, 0) << synced.err;

    EXPECT_EQ(readFile(shared / "QUILFILE"), "a listing\n");
    EXPECT_EQ(readFile(shared / "QUARTERS"), "the owner's, mode 000\n");
    EXPECT_EQ(readFile(shared / "QUzzzzzz"), "the owner's too\n");
    for (const char* lockFile : {".QUIL.DAT.LCK", ".OTHER.DAT.LCK"}) {
        EXPECT_EQ(readFile(shared / lockFile), planted) << lockFile;
        struct stat st {};
        ASSERT_EQ(::stat((shared / lockFile).c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, kOtherUser);
    }
}

// Root too takes a card file without a write bit as read-only.
TEST_F(SharedFolder, RootObeysACardFilesMode) {
    const fs::path folder = at("ro");
    fs::create_directories(folder);
    writeFile(folder / "CARDS.DAT", packable());
    ::chmod((folder / "CARDS.DAT").c_str(), 0444);
    writeFile(folder / "contacts.vcf", vcardsOf({"Cole Cy"}));
    ProgramResult imported = runIn(folder, "cardport", {"import", "contacts.vcf", "CARDS.DAT"});
    EXPECT_EQ(imported.status, 1);
    EXPECT_EQ(imported.err, "cardport: CARDS.DAT: read-only\ncardport: nothing written\n");
    ProgramResult synced = runIn(folder, "cardport", {"sync", "CARDS.DAT", "vdir"});
    EXPECT_EQ(synced.status, 1);
    EXPECT_EQ(synced.err, "cardport: CARDS.DAT: read-only\n");
    ProgramResult packed = runIn(folder, "trunsel", {"CARDS.DAT"});
    EXPECT_EQ(packed.status, 1);
    EXPECT_EQ(packed.err, "  Input file delete - abort: Permission denied\n");
    EXPECT_EQ(readFile(folder / "CARDS.DAT"), packable());
    for (const std::string& name : namesIn(folder)) EXPECT_FALSE(name.starts_with("QU")) << name;
}

// A lock file that is a hard link to a file of the user's is locked, never
// written; one that is another user's link is refused for what it is.
TEST_F(SharedFolder, ALinkedLockFileIsNeitherWrittenNorFollowed) {
    const fs::path shared = at("group");
    makeShared(shared, SharedKind::Group);
    writeFile(at("precious"), "precious bytes\n");
    ASSERT_EQ(::link(at("precious").c_str(), (shared / ".QUIL.DAT.LCK").c_str()), 0);
    writeFile(shared / "QUIL.DAT", packable());
    writeFile(shared / "contacts.vcf", vcardsOf({"Cole Cy"}));
    EXPECT_EQ(runIn(shared, "trunsel", {"QUIL.DAT"}).status, 0);
    EXPECT_EQ(runIn(shared, "cardport", {"import", "contacts.vcf", "QUIL.DAT"}).status, 0);
    EXPECT_EQ(readFile(at("precious")), "precious bytes\n");
    EXPECT_EQ(readFile(shared / ".QUIL.DAT.LCK"), "precious bytes\n");

    writeFile(at("target"), "the other user's target\n");
    writeFile(shared / "B.DAT", packable());
    ASSERT_TRUE(asOtherUser([&] {
        if (::symlink(at("target").c_str(), (shared / ".B.DAT.LCK").c_str()) != 0) ::_exit(1);
    }));
    ProgramResult packed = runIn(shared, "trunsel", {"B.DAT"});
    EXPECT_EQ(packed.status, 1);
    EXPECT_TRUE(packed.err.starts_with("  Temp file open: ")) << packed.err;
    EXPECT_TRUE(hasText(packed, std::string(".B.DAT.LCK: ") + kRefused)) << packed.err;
    ProgramResult imported = runIn(shared, "cardport", {"import", "contacts.vcf", "B.DAT"});
    EXPECT_EQ(imported.status, 1);
    EXPECT_TRUE(hasText(imported, std::string(".B.DAT.LCK: ") + kRefused)) << imported.err;
    EXPECT_EQ(readFile(at("target")), "the other user's target\n");
    EXPECT_EQ(readFile(shared / "B.DAT"), packable());

    // The user's own link to a lock file elsewhere keeps working.
    writeFile(shared / "C.DAT", packable());
    ASSERT_EQ(::symlink(at("C.LOCK").c_str(), (shared / ".C.DAT.LCK").c_str()), 0);
    EXPECT_EQ(runIn(shared, "trunsel", {"C.DAT"}).status, 0);
    EXPECT_EQ(readFile(shared / "C.DAT"), card("ADAMS ANN") + card("BROWN BOB"));
}

}  // namespace
}  // namespace quendle::test
