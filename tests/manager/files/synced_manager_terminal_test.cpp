// The card manager open on a card file that a timer syncs with a real CardDAV
// server (vdirsyncer, then cardport sync, then vdirsyncer again), while a
// phone, a vdir of its own paired with the same server, adds cards there.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "cardfile/card_record.h"
#include "tests/interchange/sync/carddav_server.h"
#include "tests/manager/files/manager_keys.h"
#include "tests/manager/manager_harness.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace quendle::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// An outside change is on the manager's screen this soon after the program
// that made it ended.
constexpr std::chrono::milliseconds kShownWithin{2000};

// The contacts of a vdir, one vCard file each.
std::vector<std::string> contacts(const fs::path& vdir) {
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(vdir)) {
        if (entry.path().extension() == ".vcf") files.push_back(readFile(entry.path()));
    }
    return files;
}

bool anyHolds(const std::vector<std::string>& files, const std::string& text) {
    for (const std::string& file : files) {
        if (file.find(text) != std::string::npos) return true;
    }
    return false;
}

// The card file's side of the server, synced as the timer does it.
struct TimedSync {
    TimedSync(const TempDir& dir, const fs::path& file, const CardDavServer& server)
        : cardFile(file),
          vdir(dir / "contacts"),
          syncer(dir / "vdirsyncer", vdir, server.addressBookUrl()) {}

    // The timer's first two steps: the server's changes reach the card file.
    // `cardportEnded` is when cardport sync returned.
    void intoCardFile(Clock::time_point& cardportEnded) const {
        CommandResult pulled = syncer.sync();
        ASSERT_EQ(pulled.status, 0) << pulled.out;
        ProgramRun sync;
        sync.args = {"sync", cardFile.string(), vdir.string()};
        ProgramResult result = runProgram("cardport", sync);
        cardportEnded = Clock::now();
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ((result.out + result.err).find("in use"), std::string::npos) << result.err;
    }
    // Its last step: the card file's changes reach the server.
    void toServer() const {
        CommandResult pushed = syncer.sync();
        ASSERT_EQ(pushed.status, 0) << pushed.out;
    }
    void run() const {
        Clock::time_point ended;
        ASSERT_NO_FATAL_FAILURE(intoCardFile(ended));
        ASSERT_NO_FATAL_FAILURE(toServer());
    }

    fs::path cardFile;
    fs::path vdir;
    VdirSyncer syncer;
};

TEST(SyncedCardFile, CardsTravelBetweenAnOpenManagerAndThePhoneThroughTheServer) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    if (!haveRadicaleAndVdirsyncer()) GTEST_SKIP() << "radicale or vdirsyncer is not installed";
    TempDir dir;
    const fs::path file = dir / "QUIL.DAT";
    writeFile(file, cardFileBytes({"BAKER", "CLARK"}));
    CardDavServer server(dir / "server");
    TimedSync timer(dir, file, server);
    const fs::path phoneVdir = dir / "phone";
    VdirSyncer phone(dir / "phone-vdirsyncer", phoneVdir, server.addressBookUrl());

    TmuxSession manager(dir.path(), 80, 25, searchPath());
    ASSERT_TRUE(manager.waitFor("CARDS:  2")) << manager.screen();
    ASSERT_NO_FATAL_FAILURE(timer.run());
    CommandResult pulled = phone.sync();
    ASSERT_EQ(pulled.status, 0) << pulled.out;
    ASSERT_TRUE(anyHolds(contacts(phoneVdir), "CLARK ROAD")) << server.log();

    // The phone adds a card; the next timed sync puts it on the open
    // manager's screen with no key pressed.
    writeFile(phoneVdir / "adams.vcf",
              "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:adams-from-the-phone\r\nFN:ADAMS\r\n"
              "N:ADAMS;;;;\r\nTEL;TYPE=CELL:555-0100\r\nEND:VCARD\r\n");
    CommandResult pushed = phone.sync();
    ASSERT_EQ(pushed.status, 0) << pushed.out;
    Clock::time_point ended;
    ASSERT_NO_FATAL_FAILURE(timer.intoCardFile(ended));
    ASSERT_TRUE(manager.waitFor("CARDS:  3")) << manager.screen();
    const auto shownAfter =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - ended);
    EXPECT_LE(shownAfter, kShownWithin) << "shown " << shownAfter.count() << " ms after the sync";
    EXPECT_NE(manager.screen().find("ADAMS"), std::string::npos) << manager.screen();
    EXPECT_NE(readFile(file).find("555-0100"), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(timer.toServer());

    // A card added in the manager reaches the phone.
    addCard(manager, "EVANS");
    ASSERT_TRUE(waitUntil([&] { return readFile(file).find("EVANS ROAD") != std::string::npos; }))
        << manager.screen();
    ASSERT_TRUE(manager.waitFor("CARDS:  4")) << manager.screen();
    ASSERT_NO_FATAL_FAILURE(timer.run());
    pulled = phone.sync();
    ASSERT_EQ(pulled.status, 0) << pulled.out;
    const std::vector<std::string> onThePhone = contacts(phoneVdir);
    EXPECT_EQ(onThePhone.size(), 4u) << server.log();
    EXPECT_TRUE(anyHolds(onThePhone, "EVANS ROAD")) << server.log();

    // Nothing was refused on the way: the manager shows no error and quits
    // cleanly, its card file as the syncs left it.
    const std::string screen = manager.screen();
    EXPECT_EQ(screen.find("in use"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("ERROR"), std::string::npos) << screen;
    manager.keys("M-x");
    EXPECT_TRUE(manager.waitFor("EXIT 0")) << manager.screen();
    EXPECT_EQ(readFile(file).size(), 4 * cardfile::kRecordSize);
    EXPECT_FALSE(fs::exists(dir / ".QUIL.DAT.LCK"));
}

}  // namespace
}  // namespace quendle::test
