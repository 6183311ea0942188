// Writers killed outright at each call that makes, names or notes a copy:
// after the next run by the same user of any writer in that folder, nothing
// is left but the files that runs completed whole.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/cardfile/shared/shared_fixtures.h"
#include "tests/support/fault_tools.h"
#include "tests/support/temp_dir.h"

namespace quendle::test {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

struct Writer {
    const char* what;
    std::string program;
    Strings args;
};

// What a folder may hold once the runs are over: the card files, the
// contacts, the vdir's cards and its state; no copy, no lock file.
void expectNoLeftover(const fs::path& dir) {
    for (const std::string& name : namesIn(dir)) {
        EXPECT_TRUE(name == "QUIL.DAT" || name == "OTHER.DAT" || name == "contacts.vcf" ||
                    name == "QUILFILE" || name == "vdir")
            << "left over: " << (dir / name).string();
    }
    if (!fs::exists(dir / "vdir")) return;
    for (const std::string& name : namesIn(dir / "vdir")) {
        EXPECT_TRUE(name.ends_with(".vcf") || name == ".cardport-state")
            << "left over: " << (dir / "vdir" / name).string();
    }
}

void PrintTo(const Writer& writer, std::ostream* os) {
    *os << writer.what;
}

class LeftoverSweep : public testing::TestWithParam<Writer> {};

TEST_P(LeftoverSweep, AWriterKilledAtAnyFileCallLeavesNothingAfterTheNextRun) {
    if (!straceUsable()) GTEST_SKIP() << "strace cannot trace here";
    const Writer& writer = GetParam();
    // The calls that make a copy, give it its name, note it, or put it in place.
    const Strings calls = {"openat", "linkat", "pwrite64", "fchmod", "fsync", "rename"};
    TempDir dir;
    int killed = 0;
    {
        for (const std::string& call : calls) {
            for (int n = 1;; ++n) {
                SCOPED_TRACE(std::string(writer.what) + " killed at " + call + " " +
                             std::to_string(n));
                fs::remove_all(dir / "cards");
                fs::create_directories(dir / "cards");
                const fs::path cards = dir / "cards";
                writeFile(cards / "QUIL.DAT", card("ZED ZOE") + card("~GONE") + card("ADAMS ANN"));
                writeFile(cards / "contacts.vcf", vcardsOf({"Cole Cy", "Dunn Di"}));
                ProgramResult cut =
                    runIn(cards, writer.program, writer.args,
                          {"strace", "-f", "-qq", "-o", "/dev/null", "-e",
                           "inject=" + call + ":signal=KILL:when=" + std::to_string(n)});
                if (cut.status != 128 + SIGKILL) {
                    EXPECT_EQ(cut.status, 0) << cut.err;
                    break;  // ran to its end: every call swept
                }
                ++killed;
                // The next writer here, of another card file, sweeps the card
                // folder; only a sync writes in the vdir, and the next sweeps it.
                if (writer.args.front() == "sync") {
                    ProgramResult again = runIn(cards, writer.program, writer.args);
                    ASSERT_EQ(again.status, 0) << again.err;
                }
                ProgramResult next =
                    runIn(cards, "cardport", {"import", "contacts.vcf", "OTHER.DAT"});
                ASSERT_EQ(next.status, 0) << next.err;
                expectNoLeftover(cards);
            }
        }
    }
    EXPECT_GT(killed, 0);
}

// The PDF printer writes its copy beside the PDF, in a folder of its own here:
// a pindrel killed at any call that makes, locks, names or notes that copy
// leaves nothing there once the next run has printed. Only the printing
// program is traced: the renderer it runs makes no file there.
TEST(PdfLeftoverSweep, APrinterKilledAtAnyFileCallLeavesNothingAfterTheNextRun) {
    if (!straceUsable()) GTEST_SKIP() << "strace cannot trace here";
    const Strings calls = {"openat", "flock", "linkat", "fchmod", "fsync", "rename"};
    const Strings printing = {"env", "QUENDLE_LPT1=pdf:../pdf/cards.pdf", "QUENDLE_PAPER=card"};
    TempDir dir;
    const fs::path cards = dir / "cards";
    const fs::path pdf = dir / "pdf";
    fs::create_directories(cards);
    writeFile(cards / "QUIL.DAT", card("ADAMS ANN") + card("BROWN BOB"));
    int killed = 0;
    for (const std::string& call : calls) {
        for (int n = 1;; ++n) {
            SCOPED_TRACE("pindrel killed at " + call + " " + std::to_string(n));
            fs::remove_all(pdf);
            fs::create_directories(pdf);
            Strings traced = printing;
            traced.insert(traced.end(),
                          {"strace", "-qq", "-o", "/dev/null", "-e",
                           "inject=" + call + ":signal=KILL:when=" + std::to_string(n)});
            ProgramResult cut = runIn(cards, "pindrel", {"QUIL.DAT"}, traced);
            if (cut.status != 128 + SIGKILL) {
                EXPECT_EQ(cut.status, 0) << cut.err;
                break;  // ran to its end: every call swept
            }
            ++killed;
            ProgramResult next = runIn(cards, "pindrel", {"QUIL.DAT"}, printing);
            ASSERT_EQ(next.status, 0) << next.err;
            EXPECT_EQ(namesIn(pdf), Strings{"cards.pdf"});
            EXPECT_EQ(namesIn(cards), Strings{"QUIL.DAT"});
        }
    }
    EXPECT_GT(killed, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, LeftoverSweep,
    testing::Values(Writer{"trunsel", "trunsel", {"QUIL.DAT"}},
                    Writer{"import", "cardport", {"import", "contacts.vcf", "QUIL.DAT"}},
                    Writer{"sync", "cardport", {"sync", "QUIL.DAT", "vdir"}},
                    Writer{"manager_add", "card_edit_driver", {"add"}}),
    [](const testing::TestParamInfo<Writer>& p) { return p.param.what; });

}  // namespace
}  // namespace quendle::test
