// cpack -G DEB: a package whose dependencies were found from the libraries
// the programs link, unpacked into a temporary root (never installed on the
// machine), where the programs run and every page renders.
#include <gtest/gtest.h>

#include <string>

#include "tests/install/install_tree.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace quendle::test {
namespace {

namespace fs = std::filesystem;

// Returns the first .deb found directly in dir, which -B makes the output folder of cpack. A
// failed cpack is reported here but does not stop the test; the empty path returned when there is
// no package is what the caller must check.
fs::path makePackage(const fs::path& dir) {
    CommandResult made =
        runCommand({"cpack", "-G", "DEB", "--config", (buildDir() / "CPackConfig.cmake").string(),
                    "-B", dir.string()});
    EXPECT_EQ(made.status, 0) << made.out;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() == ".deb") return entry.path();
    }
    return {};
}

TEST(DebianPackage, UnpacksIntoWorkingProgramsAndPages) {
    TempDir dir;
    fs::path package = makePackage(dir.path());
    ASSERT_FALSE(package.empty()) << "no .deb made";

    CommandResult depends = runCommand({"dpkg-deb", "-f", package.string(), "Depends"});
    EXPECT_NE(depends.out.find("libc6"), std::string::npos) << depends.out;
    EXPECT_NE(depends.out.find("libncursesw6"), std::string::npos) << depends.out;
    EXPECT_NE(depends.out.find("libcairo2"), std::string::npos) << depends.out;
    EXPECT_NE(depends.out.find("fonts-dejavu-core"), std::string::npos) << depends.out;
    CommandResult description = runCommand({"dpkg-deb", "-f", package.string(), "Description"});
    EXPECT_NE(description.out.find("card file"), std::string::npos) << description.out;

    // The folder does not exist yet; dpkg-deb -x creates it. The package holds its files under
    // usr, so root / "usr" takes the place of the install prefix in the checks below.
    fs::path root = dir / "root";
    ASSERT_EQ(runCommand({"dpkg-deb", "-x", package.string(), root.string()}).status, 0);
    EXPECT_EQ(missingFiles(root / "usr"), std::vector<std::string>{});

    TempDir work;
    EXPECT_EQ(obbelinPdfPages(root / "usr/bin", work.path()), 3);

    CommandResult version = runCommand({(root / "usr/bin/quendle").string(), "--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("quendle ") + QUENDLE_VERSION + "\n");

    std::vector<fs::path> pages = manualPages(root / "usr");
    // One man1 page for each program, plus the file formats page in man5.
    EXPECT_EQ(pages.size(), installedPrograms().size() + 1);
    for (const fs::path& page : pages) {
        SCOPED_TRACE(page.filename().string());
        // man -l takes the path of a page file, so pages installed on the machine are not
        // consulted. The fixed width keeps line breaks independent of the terminal.
        CommandResult shown = runCommand({"env", "MANWIDTH=80", "man", "-l", page.string()});
        EXPECT_EQ(shown.status, 0);
        EXPECT_NE(shown.out.find("NAME"), std::string::npos) << shown.out;
        EXPECT_NE(shown.out.find("SEE ALSO"), std::string::npos) << shown.out;
        // The word anywhere in the output fails the page, so the page text itself must not contain
        // "warning" either.
        EXPECT_EQ(shown.out.find("warning"), std::string::npos) << shown.out;
    }
}

}  // namespace
}  // namespace quendle::test
