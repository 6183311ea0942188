// A vdir: a directory of vCard files, one card each, as vdir tools keep it.
// Files are replaced in one step, so a tool reading beside us never sees
// half a card.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/os/deferred_signals.h"
#include "platform/os/owned_fd.h"
#include "platform/os/replacement_file.h"

struct stat;

namespace quendle::interchange {

// A plain file name (no directory part) ending in ".vcf".
bool isVcardFileName(std::string_view name);

// What tells one version of a file from another without reading it: its
// inode, size and time of last change, in one number (0 for none). A file
// replaced or written since has another.
std::uint64_t fileStamp(const struct stat& status);

struct VcardFileName {
    std::string name;
    std::uint64_t stamp = 0;
};

// What a vdir holds, in one pass over it.
struct VdirListing {
    // The vCard files that vdir tools keep in step: regular files (not
    // links) whose names end in ".vcf" exactly, sorted by name.
    std::vector<VcardFileName> cards;
    // FileReplacements' pending files, of any writer.
    std::vector<std::string> pending;
    // Whether any name has the form of a replacement's (replaceFile).
    bool replacements = false;
};

// Throws platform::Error.
VdirListing listVdir(const std::filesystem::path& dir);

// Writes `bytes` beside `dir / name` and renames it over. Throws
// platform::Error, and then `dir / name` is as it was.
void replaceFile(const std::filesystem::path& dir, const std::string& name, std::string_view bytes);

// Appends `bytes` to `dir / name` and flushes it. Throws platform::Error.
void appendToFile(const std::filesystem::path& dir, const std::string& name,
                  std::string_view bytes);

// Files of one directory replaced together, each whole or absent at every
// instant, at the cost of two flushes for them all (of each file, for a
// few): each is written in full
// under a hidden name of its own (kPendingPrefix, which vdir tools pass by),
// then one flush of the file system takes them all to the disk, they are
// renamed into place, and the directory is flushed. A new file gets the
// permissions of any new file of the user's, one written over its target's.
// Files not yet in place when the writer dies are leftovers that the next
// writer removes (removePendingFiles) before it writes.
class FileReplacements {
public:
    explicit FileReplacements(std::filesystem::path dir);
    // Removes the files written and not renamed.
    ~FileReplacements();
    FileReplacements(const FileReplacements&) = delete;
    FileReplacements& operator=(const FileReplacements&) = delete;

    // Writes `bytes` to be `dir / name`, a file there already when `over`;
    // returns the file's stamp, which the rename keeps. Throws
    // platform::Error.
    std::uint64_t add(const std::string& name, std::string_view bytes, bool over);
    // Puts every file written in place. Throws platform::Error, and then
    // some may be in place and the others as they were.
    void commit();

private:
    void syncFileSystem() const;

    // The signals that end a program wait while files are pending.
    platform::DeferredSignals deferred_;
    std::filesystem::path dir_;
    platform::OwnedFd dirFd_;
    std::string prefix_;                                        // of this writer's pending names
    std::vector<std::pair<std::string, std::string>> pending_;  // pending name, name
    // The pending files still open, while there are no more than this.
    static constexpr std::size_t kFlushedOneByOne = 16;
    std::vector<std::unique_ptr<platform::OwnedFd>> open_;
};

inline constexpr std::string_view kPendingPrefix = ".cardport-pending-";

// Removes the files of `pending` (from listVdir) that a writer no longer
// alive left in `dir`. Throws nothing.
void removePendingFiles(const std::filesystem::path& dir, const std::vector<std::string>& pending);

// A hash of a file's bytes, to tell whether it changed since the last sync.
std::uint64_t contentHash(std::string_view bytes);

}  // namespace quendle::interchange
