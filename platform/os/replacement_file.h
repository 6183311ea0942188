// A file that takes the place of another in one step: written in full beside
// its target, flushed to disk, then renamed over it and the directory flushed.
// Until then the target keeps its old bytes, and a replacement that is not
// committed is removed. The signals that end a program are held back while a
// replacement exists, so an interrupt never leaves one behind. Until the
// rename the file has no permission bits and a lock held by its writer: a
// file so marked that no one holds is a killed writer's leftover (see
// cardfile/stale_temporaries.h).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform/os/deferred_signals.h"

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
    // A second descriptor of the file, which stays on it after the rename;
    // the caller closes it.
    int duplicate() const;
    void write(std::string_view bytes);
    // Appends `length` bytes of the file `fd` from `offset`, in the kernel
    // where it can and it is faster (copy_file_range), else through a buffer. Fewer bytes
    // there than asked for is an input error (EIO).
    void copyFrom(int fd, std::uint64_t offset, std::uint64_t length);
    // Gives the file the target's owner and permissions when the target is
    // a regular file, else (none there, a link, a device) those of any new
    // file of the user's. Done before the last
    // flush, it costs no flush of its own. Throws Error on failure.
    void takePermissionsOf(const std::filesystem::path& target);
    // Writes the file through to disk, so a failure to complete it can be
    // told apart from a failure of the rename. Throws Error on failure.
    void flush();
    // Whether commit() waits for the bytes and the rename to reach the disk.
    // A file made afresh at every start (a listing) need not: the wait can
    // take long on a machine busy writing, and losing it in a crash loses
    // nothing.
    enum class Durability { Synced, Unsynced };

    // Takes the target's permissions and (when Synced) flushes, unless done
    // since the last write, closes the file and renames it over the target.
    // Throws Error on failure, and the replacement is then removed.
    void commit(const std::filesystem::path& target, Durability durability = Durability::Synced);
    // As commit(), for a target that is not there: the file takes a name no
    // entry has. A name taken meanwhile fails with EEXIST, its entry as it was.
    void commitAsNew(const std::filesystem::path& target);

private:
    enum class Existing { Replaced, Kept };
    void finishCommit(const std::filesystem::path& target, Durability durability,
                      Existing existing);
    void replace(const std::filesystem::path& target, Durability durability, Existing existing);
    void discard();
    void copyThroughBuffer(int fd, std::uint64_t offset, std::uint64_t length);

    static constexpr std::uint64_t kBufferSize = 1 << 20;

    DeferredSignals deferred_;
    std::filesystem::path path_;
    int fd_ = -1;
    bool committed_ = false;
    bool flushed_ = false;
    bool permissionsTaken_ = false;
    // Bytes written so far.
    std::uint64_t size_ = 0;
};

// The directory a file named `name` lies in, "." for a bare name.
std::filesystem::path directoryOf(const std::filesystem::path& name);

}  // namespace quendle::platform
