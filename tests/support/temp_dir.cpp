/*
 * Gives tests scratch folders, a scoped change of directory and whole-file reads and writes.
 * Constructors and file helpers throw on failure, while the destructors ignore errors so that
 * cleanup cannot throw.
 */
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace quendle::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    // mkdtemp replaces the XXXXXX in place, so the pattern has to be a writable string that then
    // holds the real name.
    std::string pattern = (fs::temp_directory_path() / "quendle-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

// The old directory is saved before the change, so the destructor can go back to it.
ChangeDir::ChangeDir(const fs::path& dir) : previous_(fs::current_path()) {
    fs::current_path(dir);
}

ChangeDir::~ChangeDir() {
    std::error_code ec;
    fs::current_path(previous_, ec);
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // Directory iteration has no defined order; sorting lets tests compare the list directly.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace quendle::test
