// A card file opened for random access by card number, as the card manager
// keeps it open from start-up to quit. It is read through a descriptor and
// changed only through the one write path (card_file_rewrite.h), under the
// card file's lock, taken for each change alone: other programs may change
// the file while it is open, and refresh() reads their change. Failures throw
// platform::Error.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "cardfile/card_file_rewrite.h"
#include "cardfile/card_record.h"
#include "cardfile/open_for_change.h"
#include "platform/os/background_closer.h"

namespace quendle::cardfile {

class CardFile {
public:
    enum class Access {
        Writable,
        // No write bit, an immutable file, a read-only mount, a directory
        // that takes no new file: browsed, never changed.
        Protected,
    };

    CardFile() = default;
    ~CardFile();
    CardFile(CardFile&& other) noexcept;
    CardFile& operator=(CardFile&& other) noexcept;
    CardFile(const CardFile&) = delete;
    CardFile& operator=(const CardFile&) = delete;

    // Opens `name` through openForChange() (open_for_change.h), with its
    // rules of names, links and modes. Unless another program is changing
    // it, its lock is taken for the while: a file that does not exist is
    // created empty and leftovers of killed writers beside it are removed. A
    // file that cannot be changed is opened for reading only (see access()).
    // An empty name is a bad file name.
    void open(std::string_view name);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    const std::filesystem::path& path() const { return path_; }
    Access access() const { return access_; }

    std::uint64_t length() const;
    std::int64_t cardCount() const { return cardCountForLength(length()); }

    // Card n, from 1. Bytes past the end of the file read as spaces.
    CardRecord read(std::int64_t n) const;

    // The number of the first card, in card order, whose 151 bytes (a
    // string_view) `matches` takes, 0 when none; the file is read in large
    // blocks, no card copied. A last fragment reads padded with spaces.
    template <typename Matches>
    std::int64_t firstCardWhere(Matches&& matches) const;

    // Where the card of the bytes `card` stands, by halving on its name in
    // a file in name order; when no card has those bytes, the first card
    // whose name does not sort before its name (card 1 past the end).
    // 0 for an empty file.
    std::int64_t placeOf(const CardRecord& card) const;

    // Changes the file by `edit` in one replacement, the file then in name
    // order, under the lock (waiting for another writer as a utility does).
    // Refused with kPermissionDenied, before anything is written, unless
    // access() is Writable. When another program has replaced or changed the
    // file since it was read, the file now there is opened and the edit
    // applies to it. On failure the file on disk is as it was, except for
    // StoredButNotReadBack: the change is on the disk.
    void apply(const CardFileEdit& edit);
    // Throws kPermissionDenied unless the file may be changed.
    void requireWritable() const;

    // Reads the file that bears the name from now on when another program
    // has replaced or changed it since it was read; whether it had. A file
    // removed or not to be opened leaves the one read.
    bool refresh();
    // The file bearing the name is not the one read (another inode, or its
    // size or time of change differs): what refresh() would read anew.
    bool changedOnDisk() const;
    // Waits until the file last replaced is let go of, so its room on the
    // disk is back, before another program runs on the file.
    void settle();

private:
    void requireOpen() const;
    static std::uint64_t offsetOf(std::int64_t n);
    // Up to `size` bytes from `offset` into `into`; the bytes read.
    std::size_t readAt(char* into, std::size_t size, std::uint64_t offset) const;
    void remember();
    // Reads through a new descriptor on the file that bears the name.
    void readNamedFile();
    // Reads through `fd` from now on; the descriptor of a file replaced
    // meanwhile is closed in the background.
    void readThrough(int fd);

    int fd_ = -1;
    std::filesystem::path path_;
    Access access_ = Access::Protected;
    // What the file was when read, and whether it is known to be in name order then.
    struct stat seen_ {};
    bool inOrder_ = false;
    // Waited for before the next change, so the replaced file's room on the
    // disk is back, and before another program runs on the file.
    platform::BackgroundCloser closer_;
};

// A change that reached the disk, after which reading the file back failed:
// the change is stored, and what is shown of the file may be out of date.
class StoredButNotReadBack : public platform::Error {
public:
    explicit StoredButNotReadBack(const platform::Error& cause) : platform::Error(cause) {}
};

template <typename Matches>
std::int64_t CardFile::firstCardWhere(Matches&& matches) const {
    requireOpen();
    constexpr std::size_t kBlock = 6944 * kRecordSize;  // about 1 MiB
    std::vector<char> block(kBlock);
    const std::int64_t count = cardCount();
    std::int64_t card = 1;
    while (card <= count) {
        std::size_t got = readAt(block.data(), kBlock, offsetOf(card));
        if (got == 0) break;
        for (std::size_t at = 0; at < got && card <= count; at += kRecordSize, ++card) {
            if (got - at >= kRecordSize) {
                if (matches(std::string_view(block.data() + at, kRecordSize))) return card;
            } else if (matches(CardRecord(std::string_view(block.data() + at, got - at)).bytes())) {
                return card;
            }
        }
    }
    return 0;
}

}  // namespace quendle::cardfile
