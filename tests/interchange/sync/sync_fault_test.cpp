// cardport sync killed at each step that changes a file: the next sync
// completes it, and both sides end with the same cards, none lost or doubled.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cardfile/card_record.h"
#include "interchange/formats/vcard/vcard.h"
#include "tests/interchange/sync/named_card.h"
#include "tests/support/card_bytes.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace quendle::test {
namespace {

namespace fs = std::filesystem;
using cardfile::CardRecord;
using cardfile::Field;

// Runs one `cardport sync` as a process of its own. With the default empty wrapper it runs
// plainly; the fault tests pass strace and its injection options, so the same call can be cut
// short or left to finish.
ProgramResult sync(const fs::path& cardFile, const fs::path& vdir,
                   std::vector<std::string> wrapper = {}) {
    ProgramRun run;
    run.args = {"sync", cardFile.string(), vdir.string()};
    run.wrapper = std::move(wrapper);
    // The leak checker cannot run under strace.
    if (!run.wrapper.empty()) run.env["ASAN_OPTIONS"] = "detect_leaks=0";
    return runProgram("cardport", run);
}

// The cards of the vdir's files, as one sorted card file would hold them.
std::string vdirCards(const fs::path& vdir) {
    // Directory order is unspecified, so the cards are collected and sorted before they are
    // joined. That makes the result comparable with bytesOf() of a list already in name order.
    std::vector<std::string> cards;
    for (const auto& entry : fs::directory_iterator(vdir)) {
        // The sync's own state file lives in the same directory. A name such as .cardport-state
        // has an empty extension, as its only dot is the leading one, so it is skipped here.
        if (entry.path().extension() != ".vcf") continue;
        for (auto& c : interchange::readVcards(readFile(entry.path()), entry.path().string())) {
            cards.emplace_back(c.record.bytes());
        }
    }
    std::sort(cards.begin(), cards.end());
    std::string bytes;
    for (const std::string& c : cards) bytes += c;
    return bytes;
}

// Looks through every entry, the state file included, and returns the first match, so the text has
// to be one that a single file holds, such as "N:Cole;". Finding none throws, which stops the test
// before it edits or removes a wrong path.
fs::path fileHolding(const fs::path& vdir, std::string_view text) {
    for (const auto& entry : fs::directory_iterator(vdir)) {
        if (readFile(entry.path()).find(text) != std::string::npos) return entry.path();
    }
    throw std::runtime_error("no file holds " + std::string(text));
}

// Both sides synced once, then changed: here a phone changed, a card
// deleted and one added; there the same.
void prepare(const fs::path& cardFile, const fs::path& vdir) {
    // Card file, vdir and sync state all lie below this directory, so each round of the sweep
    // starts from the same point. Leftovers of the round before would shift which call is the nth.
    fs::remove_all(cardFile.parent_path());
    fs::create_directories(cardFile.parent_path());
    writeFile(cardFile, bytesOf({card("Adams, Ann", "1"), card("Brown, Bob", "2"),
                                 card("Cole, Cy", "3"), card("Dunn, Di", "4")}));
    // The vdir does not exist yet, so this sync creates it along with the state. Without it the
    // edits below would look like new cards instead of changes and deletions.
    ASSERT_EQ(sync(cardFile, vdir).status, 0);
    // Cole and Dunn stay as they were here because the other side changes them below. No card is
    // touched on both sides, which is why the test may demand that no conflict is reported.
    writeFile(cardFile, bytesOf({card("Adams, Ann", "11"), card("Cole, Cy", "3"),
                                 card("Dunn, Di", "4"), card("Eads, Eve", "5")}));
    fs::path cole = fileHolding(vdir, "N:Cole;");
    // The file's stem serves as the UID, so the rewritten file is still the same card to the sync,
    // only with phone 33.
    std::string uid = cole.stem().string();
    writeFile(cole, interchange::writeVcard(card("Cole, Cy", "33"), uid));
    fs::remove(fileHolding(vdir, "N:Dunn;"));
    writeFile(vdir / "new.vcf", interchange::writeVcard(card("Fox, Fay", "6"), "new"));
}

TEST(SyncFaults, ASyncKilledAtAnyRenameOrRemovalIsCompletedByTheNext) {
    if (runCommand({"strace", "-o", "/dev/null", "true"}).status != 0) {
        GTEST_SKIP() << "strace cannot trace here";
    }
    TempDir dir;
    fs::path cardFile = dir / "cards" / "QUIL.DAT";
    fs::path vdir = dir / "cards" / "vdir";
    const std::string expected = bytesOf({card("Adams, Ann", "11"), card("Cole, Cy", "33"),
                                          card("Eads, Eve", "5"), card("Fox, Fay", "6")});
    for (const char* call : {"rename", "unlink"}) {
        int killed = 0;
        // The loop has no bound of its own: n names the call to kill at, and the first n past the
        // last such call lets the sync finish. With three renames, rounds 1 to 3 are killed and
        // round 4 ends the sweep.
        for (int n = 1;; ++n) {
            SCOPED_TRACE(std::string(call) + " " + std::to_string(n));
            ASSERT_NO_FATAL_FAILURE(prepare(cardFile, vdir));
            ProgramResult cut =
                sync(cardFile, vdir,
                     {"strace", "-f", "-qq", "-o", "/dev/null", "-e",
                      "inject=" + std::string(call) + ":signal=KILL:when=" + std::to_string(n)});
            ProgramResult next = sync(cardFile, vdir);
            ASSERT_EQ(next.status, 0) << next.err;
            EXPECT_EQ(readFile(cardFile), expected);
            EXPECT_EQ(vdirCards(vdir), expected);
            EXPECT_EQ(next.err.find("conflict"), std::string::npos) << next.err;
            ProgramResult after = sync(cardFile, vdir);
            EXPECT_EQ(after.err, "cardport: " + cardFile.string() +
                                     ": 0 cards added, 0 changed, 0 removed\n"
                                     "cardport: " +
                                     vdir.string() +
                                     ": 0 cards added, 0 changed, 0 removed\n"
                                     "cardport: 0 fields shortened, 0 properties not kept, "
                                     "0 characters replaced\n");
            if (cut.status == 0) break;  // ran to its end: every call swept
            // 128 + SIGKILL tells a sync that was killed from one that failed by itself, which
            // would also be nonzero.
            ASSERT_EQ(cut.status, 128 + SIGKILL) << cut.err;
            ++killed;
        }
        // Were the call never made, the first round would end the sweep and the checks would pass
        // without a single kill.
        EXPECT_GT(killed, 0) << "strace killed no " << call;
    }
}

// Files are written under hidden names, flushed together, then renamed: killed
// with every file written and none renamed (at the flush before the renames),
// the sync leaves no leftover once the next has run, and every file is whole.
TEST(SyncFaults, ASyncOfManyCardsKilledBetweenBatchesLeavesNoLeftover) {
    if (runCommand({"strace", "-o", "/dev/null", "true"}).status != 0) {
        GTEST_SKIP() << "strace cannot trace here";
    }
    TempDir dir;
    fs::path cardFile = dir / "QUIL.DAT";
    fs::path vdir = dir / "vdir";
    std::vector<CardRecord> cards;
    for (int i = 0; i < 700; ++i) {
        char name[16];
        // The zero padding makes name order the same as number order, so bytesOf(cards) is already
        // sorted the way vdirCards() sorts.
        std::snprintf(name, sizeof name, "Card %04d", i);
        cards.push_back(card(name, std::to_string(i)));
    }
    writeFile(cardFile, bytesOf(cards));
    ProgramResult cut =
        sync(cardFile, vdir,
             {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "inject=syncfs:signal=KILL:when=1"});
    ASSERT_EQ(cut.status, 128 + SIGKILL) << cut.err;
    // As many pending files as cards shows that the kill fell where it was meant to: after the
    // last write and before the first rename.
    std::size_t pending = 0;
    for (const auto& entry : fs::directory_iterator(vdir)) {
        pending += entry.path().filename().string().starts_with(".cardport-pending-") ? 1 : 0;
    }
    EXPECT_EQ(pending, cards.size());
    ProgramResult next = sync(cardFile, vdir);
    ASSERT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(vdirCards(vdir), bytesOf(cards));
    for (const auto& entry : fs::directory_iterator(vdir)) {
        std::string name = entry.path().filename().string();
        EXPECT_TRUE(entry.path().extension() == ".vcf" || name == ".cardport-state") << name;
    }
}

}  // namespace
}  // namespace quendle::test
