// A file that takes the place of another in one step: written in full beside
// its target, flushed to disk, then renamed over it and the directory flushed.
// Until then the target keeps its old bytes, and a replacement that is not
// committed is removed. The signals that end a program are held back while a
// replacement exists, so an interrupt never leaves one behind.
//
// Where the file system allows it the file has no name until it is whole: it
// is made unnamed (O_TMPFILE) and linked under its name just before the
// rename, so a writer killed outright leaves nothing but in that moment.
// Elsewhere it is named from the start, with no permission bits until it
// takes its target's. Either way its writer holds a lock on it until it is
// closed, and may have the name and file noted (NamingNote) before the name
// exists, so that the next writer can remove exactly that file should this
// one be killed (see cardfile/stale_temporaries.h).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include "platform/os/deferred_signals.h"

namespace quendle::platform {

// A replacement as a killed writer would leave it: its name in its folder and
// its file (device and inode; 0 and 0 before the file exists).
struct PendingName {
    std::filesystem::path path;
    dev_t device = 0;
    ino_t inode = 0;
    // The copy took its target's place or was removed: the note is over.
    bool gone = false;
};
// Called before the replacement gets a name (and again once a file named
// from the start exists), when it may throw to stop the replacement; and
// with `gone` once it is in place or removed.
using NamingNote = std::function<void(const PendingName&)>;

// The note for a replacement made without one: the card file lock sets it,
// so that every copy is noted in a lock file before it has a name (see
// cardfile/stale_temporaries.h).
void setFallbackNamingNote(NamingNote note);

class ReplacementFile {
public:
    // A file to be named "QU" and six more characters, a name free in
    // `directory`. Throws Error on failure.
    explicit ReplacementFile(const std::filesystem::path& directory, NamingNote note = {});
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // The name the file bears, or will bear from just before the rename.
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
    void create(const std::filesystem::path& directory);
    void createNamed(const std::filesystem::path& directory);
    // Gives an unnamed file its name; nothing for a file named from the start.
    void giveName();
    enum class Existing { Replaced, Kept };
    void finishCommit(const std::filesystem::path& target, Durability durability,
                      Existing existing);
    void replace(const std::filesystem::path& target, Durability durability, Existing existing);
    void discard();
    // Tells the note that the copy is in place or removed.
    void endNote() noexcept;
    void copyThroughBuffer(int fd, std::uint64_t offset, std::uint64_t length);

    static constexpr std::uint64_t kBufferSize = 1 << 20;

    DeferredSignals deferred_;
    NamingNote note_;
    std::filesystem::path path_;
    int fd_ = -1;
    bool named_ = false;
    bool noted_ = false;
    bool committed_ = false;
    bool flushed_ = false;
    bool permissionsTaken_ = false;
    // Bytes written so far.
    std::uint64_t size_ = 0;
};

// The directory a file named `name` lies in, "." for a bare name.
std::filesystem::path directoryOf(const std::filesystem::path& name);

}  // namespace quendle::platform
