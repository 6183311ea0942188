// A card file opened for random access by card number, as the card manager
// keeps it open from start-up to quit. It is read through a descriptor and
// changed only through the one write path (card_file_rewrite.h), under the
// card file's lock, held for as long as the file is open. Failures throw
// platform::Error.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "cardfile/card_file_lock.h"
#include "cardfile/card_file_rewrite.h"
#include "cardfile/card_record.h"
#include "platform/os/background_closer.h"

namespace quendle::cardfile {

class CardFile {
public:
    enum class Access {
        Writable,
        // No write bit, an immutable file, a read-only mount, a directory
        // that takes no new file: browsed, never changed.
        Protected,
        // Another program holds the lock: browsed, never changed.
        InUse,
    };

    CardFile() = default;
    ~CardFile();
    CardFile(CardFile&& other) noexcept;
    CardFile& operator=(CardFile&& other) noexcept;
    CardFile(const CardFile&) = delete;
    CardFile& operator=(const CardFile&) = delete;

    // Opens `name` (found as DOS finds it, blanks at either end dropped),
    // taking its lock without waiting; a file that does not exist is created
    // empty. A file that cannot be changed, or whose lock is held, is opened
    // for reading only (see access()). Leftovers of killed writers beside it
    // are removed. An empty name is a bad file name.
    void open(std::string_view name);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    const std::filesystem::path& path() const { return path_; }
    Access access() const { return access_; }
    // The process that holds the lock, when access() is InUse (0 when unknown).
    pid_t holder() const { return holder_; }

    std::uint64_t length() const;
    std::int64_t cardCount() const { return cardCountForLength(length()); }

    // Card n, from 1. Bytes past the end of the file read as spaces.
    CardRecord read(std::int64_t n) const;

    // The number of the first card, in card order, for which `matches`
    // holds, 0 when none does; the file is read in blocks of a few records.
    std::int64_t firstCardWhere(const std::function<bool(const CardRecord&)>& matches) const;

    // Changes the file by `edit` in one replacement, the file then in name
    // order. Refused with kPermissionDenied, before anything is written,
    // unless access() is Writable. When another program has replaced or
    // changed the file since it was read, the file now there is opened and
    // the edit applies to it. On failure the file on disk is as it was.
    void apply(const CardFileEdit& edit);
    // Throws kPermissionDenied unless the file may be changed.
    void requireWritable() const;

    // Lets go of the lock, for a program that is to run on the file; the
    // file stays open for reading. reopen() takes it again.
    void releaseLock();
    // Opens the file that bears the name now, as open() does.
    void reopen();

private:
    void requireOpen() const;
    static std::uint64_t offsetOf(std::int64_t n);
    // The file bearing the name is not the one read (another inode, or its
    // size or time of change differs).
    bool changedOnDisk() const;
    void remember();
    // Reads through `fd` from now on; the descriptor of a file replaced
    // meanwhile is closed in the background.
    void readThrough(int fd);

    int fd_ = -1;
    std::filesystem::path path_;
    Access access_ = Access::Protected;
    pid_t holder_ = 0;
    std::optional<CardFileLock> lock_;
    // What the file was when read, and whether it is known to be in name order then.
    struct stat seen_ {};
    bool inOrder_ = false;
    // Waited for before the next change, so the replaced file's room on the
    // disk is back, and before another program runs on the file.
    platform::BackgroundCloser closer_;
};

// The name without the blanks DOS drops around a file name.
std::string_view trimBlanks(std::string_view name);

}  // namespace quendle::cardfile
