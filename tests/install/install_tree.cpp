/*
 * Looks at an installed tree from outside, through the files on disk and the output of programs
 * run on it. No assertion is made here: results go back as plain values for the calling test to
 * compare. The file list is built from installedPrograms(), so a program added there is expected
 * with its man page and bash completion too.
 */
#include "tests/install/install_tree.h"

#include <unistd.h>

#include <sstream>

#include "tests/manager/manager_harness.h"
#include "tests/support/pdf_reading.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace quendle::test {

namespace fs = std::filesystem;

fs::path buildDir() {
    return QUENDLE_BUILD_DIR;
}

std::vector<std::string> missingFiles(const fs::path& prefix) {
    std::vector<std::string> missing;
    auto expect = [&](const fs::path& relative, bool executable) {
        fs::path path = prefix / relative;
        bool there =
            fs::is_regular_file(path) && (!executable || ::access(path.c_str(), X_OK) == 0);
        if (!there) missing.push_back(relative.string());
    };
    for (const std::string& program : installedPrograms()) {
        expect(fs::path("bin") / program, true);
        expect(fs::path("share/man/man1") / (program + ".1"), false);
        expect(fs::path("share/bash-completion/completions") / program, false);
    }
    expect("share/zsh/vendor-completions/_quendle", false);
    expect(QUENDLE_PDF_RENDERER_INSTALLED, true);
    expect("share/man/man5/quendle.5", false);
    expect("share/doc/quendle/README.md", false);
    expect("share/doc/quendle/CHANGELOG.md", false);
    expect("share/doc/quendle/LICENSE", false);
    for (const char* picture : {"card-screen.svg", "labels.png", "card.png"}) {
        expect(fs::path("share/doc/quendle/doc") / picture, false);
    }
    return missing;
}

std::vector<std::string> drawingLibraries(const fs::path& program) {
    std::istringstream listed(runCommand({"ldd", program.string()}).out);
    std::vector<std::string> found;
    for (std::string library; listed >> library;) {
        // ldd prints lines such as "libcairo.so.2 => /lib/libcairo.so.2 (0x...)". Split at blanks,
        // the name matches and the path, which starts with a slash, does not, so a library is
        // counted once.
        if (library.starts_with("libcairo") || library.starts_with("libfontconfig")) {
            found.push_back(library);
        }
    }
    return found;
}

int obbelinPdfPages(const fs::path& bin, const fs::path& dir) {
    writeFile(dir / "CARDS.DAT", cardFileBytes({"ADAMS", "BAKER"}));
    // env -C enters dir before it starts the program, so CARDS.DAT and labels.pdf are resolved
    // there, and bin must be an absolute path.
    CommandResult printed =
        runCommand({"env", "-C", dir.string(), "QUENDLE_LPT1=pdf:labels.pdf", "QUENDLE_PAPER=label",
                    "PATH=/usr/bin:/bin", (bin / "obbelin").string(), "CARDS.DAT"});
    if (printed.status != 0) return -1;
    return pdfPageCount(dir / "labels.pdf");
}

}  // namespace quendle::test
