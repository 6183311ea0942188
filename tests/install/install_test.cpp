// cmake --install into a fresh prefix: everything a user needs lands there,
// and the installed card manager runs the installed pack utility.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/install/install_tree.h"
#include "tests/manager/manager_harness.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace quendle::test {
namespace {

namespace fs = std::filesystem;

void install(const fs::path& prefix) {
    CommandResult result =
        runCommand({"cmake", "--install", buildDir().string(), "--prefix", prefix.string()});
    ASSERT_EQ(result.status, 0) << result.out;
}

// Points the tests' program lookup at another folder for the life of the object.
class ProgramsFrom {
public:
    explicit ProgramsFrom(const fs::path& bin) {
        if (const char* old = std::getenv("QUENDLE_BIN")) previous_ = old;
        ::setenv("QUENDLE_BIN", bin.c_str(), 1);
    }
    ~ProgramsFrom() {
        if (previous_) ::setenv("QUENDLE_BIN", previous_->c_str(), 1);
    }

private:
    std::optional<std::string> previous_;
};

TEST(Install, PutsProgramsPagesAndDocumentsUnderThePrefix) {
    TempDir prefix;
    install(prefix.path());
    EXPECT_EQ(missingFiles(prefix.path()), std::vector<std::string>{});
    CommandResult version = runCommand({(prefix / "bin/quendle").string(), "--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("quendle ") + QUENDLE_VERSION + "\n");
}

// The installed programs print to PDF through the installed renderer, and
// load no drawing library themselves.
TEST(Install, ProgramsPrintPdfWithTheInstalledRendererAndLinkNoDrawingLibrary) {
    TempDir prefix;
    install(prefix.path());
    TempDir work;
    EXPECT_EQ(obbelinPdfPages(prefix / "bin", work.path()), 3);
    for (const std::string& program : installedPrograms()) {
        EXPECT_EQ(drawingLibraries(prefix / "bin" / program), std::vector<std::string>{})
            << program;
    }
    EXPECT_NE(drawingLibraries(prefix / QUENDLE_PDF_RENDERER_INSTALLED),
              std::vector<std::string>{});
}

// A delete packs the card file with trunsel, found beside the installed
// quendle although no folder of the build is on PATH.
TEST(Install, InstalledCardManagerPacksWithTheTrunselBesideIt) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir prefix;
    install(prefix.path());
    TempDir cards;
    writeFile(cards / "QUIL.DAT", cardFileBytes({"ADAMS", "BAKER"}));
    ProgramsFrom installed(prefix / "bin");
    TmuxSession tmux(cards.path(), 80, 25, {"PATH=/usr/bin:/bin"});
    ASSERT_TRUE(tmux.waitFor("CARDS:  2")) << tmux.screen();
    tmux.keys("C-d");
    ASSERT_TRUE(tmux.waitFor("Delete record <Y/N>?")) << tmux.screen();
    tmux.type("y");
    tmux.keys("Enter");
    ASSERT_TRUE(waitForFile(cards / "QUIL.DAT", cardFileBytes({"BAKER"}))) << tmux.screen();
    ASSERT_TRUE(tmux.waitFor("CARDS:  1")) << tmux.screen();
    tmux.keys("M-x");
    EXPECT_TRUE(tmux.waitFor("EXIT 0")) << tmux.screen();
}

}  // namespace
}  // namespace quendle::test
