// A fresh directory for one test, removed afterwards, and small file helpers.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quendle::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Makes `dir` the current directory for the life of the object.
class ChangeDir {
public:
    explicit ChangeDir(const std::filesystem::path& dir);
    ~ChangeDir();

private:
    std::filesystem::path previous_;
};

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, std::string_view bytes);

// The names in `dir`, sorted, without the folders' contents.
std::vector<std::string> namesIn(const std::filesystem::path& dir);

}  // namespace quendle::test
