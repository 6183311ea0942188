// The installed layout that the install test expects, and the build it
// installs from.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace quendle::test {

std::filesystem::path buildDir();

// The files of an install under `prefix` that are missing: each program in
// bin, its page in share/man/man1 and its bash completion, the zsh
// completion, the PDF renderer in libexec, the file formats page in man5,
// README with its pictures, the changelog and the licence in
// share/doc/quendle. Empty when all are there.
std::vector<std::string> missingFiles(const std::filesystem::path& prefix);

// The shared libraries of cairo and fontconfig that ldd lists for `program`:
// none for the programs, which leave drawing to the PDF renderer.
std::vector<std::string> drawingLibraries(const std::filesystem::path& program);

// The pages of the PDF that obbelin from `bin` makes of two cards on label
// paper (three: the title label and one a card), printed in `dir` to a PDF
// printer; -1 when it failed.
int obbelinPdfPages(const std::filesystem::path& bin, const std::filesystem::path& dir);

}  // namespace quendle::test
