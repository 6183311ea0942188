// The installed layout that the install test and the package test both
// expect, and the build they install from.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quendle::test {

std::vector<std::string> installedPrograms();
std::filesystem::path buildDir();

// The files of an install under `prefix` that are missing: each program in
// bin and its page in share/man/man1, the file formats page in man5, README
// with its picture and the changelog in share/doc/quendle. Empty when all are
// there.
std::vector<std::string> missingFiles(const std::filesystem::path& prefix);

// Every manual page under prefix/share/man.
std::vector<std::filesystem::path> manualPages(const std::filesystem::path& prefix);

}  // namespace quendle::test
