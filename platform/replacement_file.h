// A file that takes the place of another in one step: written in full beside
// its target, flushed to disk, then renamed over it. Until then the target
// keeps its old bytes, and a replacement that is not committed is removed.
#pragma once

#include <filesystem>
#include <string_view>

namespace quendle::platform {

class ReplacementFile {
public:
    // Creates "QU" and six more characters, a name free in `directory`.
    // Throws Error on failure.
    explicit ReplacementFile(const std::filesystem::path& directory);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    void write(std::string_view bytes);
    // Writes the file through to disk, so a failure to complete it can be
    // told apart from a failure of the rename. Throws Error on failure.
    void flush();
    // Whether commit() waits for the bytes and the rename to reach the disk.
    // A file made afresh at every start (a listing) need not: the wait can
    // take long on a machine busy writing, and losing it in a crash loses
    // nothing.
    enum class Durability { Synced, Unsynced };

    // Flushes and closes the file, gives it the target's owner and permissions
    // when the target exists (else those of any new file of the user's), and
    // renames it over the target. Throws Error on failure, and the replacement
    // is then removed.
    void commit(const std::filesystem::path& target, Durability durability = Durability::Synced);

private:
    void replace(const std::filesystem::path& target, Durability durability);
    void discard();

    std::filesystem::path path_;
    int fd_ = -1;
    bool committed_ = false;
};

// The directory a file named `name` lies in, "." for a bare name.
std::filesystem::path directoryOf(const std::filesystem::path& name);

}  // namespace quendle::platform
