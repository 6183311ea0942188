// The one way a program opens a card file it may change (the card manager,
// the pack, an import, a sync): the name resolved, the lock taken, the file
// opened for reading, or an empty stand-in when it is not there yet. Every
// rule of a card file opened for change lives here:
// - the name is found as DOS finds it, blanks at either end dropped, and a
//   symbolic link is followed only as platform/trusted_links.h allows;
// - the last part is opened without following a link, and what was opened
//   is checked to be a regular file;
// - a file without any write bit is read-only whoever runs, root included;
// - the leftovers of the user's killed writers in the folder are removed
//   (stale_temporaries.h) once the lock is held.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>

#include "cardfile/card_file_lock.h"
#include "platform/os/error.h"
#include "platform/os/owned_fd.h"

namespace quendle::cardfile {

enum class CardFileAccess {
    Writable,
    // No write bit, an immutable file, a read-only mount, a directory that
    // takes no new file: browsed, never changed.
    Protected,
    // Another program holds the lock: browsed, never changed.
    InUse,
};

struct ChangeRequest {
    // How long to wait for another holder of the lock.
    std::chrono::milliseconds patience;
    enum class WhenMissing {
        // Made empty now (the card manager).
        Create,
        // Read as an empty card file; the caller writes it (an import, a sync).
        ReadAsEmpty,
        // A failure to open (the pack).
        Refuse,
    } whenMissing;
    enum class WhenNotWritable {
        // Opened for reading all the same (see OpenCardFile::access).
        Browse,
        // A failure: in use, or "NAME: read-only".
        Refuse,
    } whenNotWritable;
};

// The card manager's: no wait, a new file made, anything else browsed.
inline constexpr ChangeRequest kBrowseOrChange{std::chrono::milliseconds(0),
                                               ChangeRequest::WhenMissing::Create,
                                               ChangeRequest::WhenNotWritable::Browse};
// cardport's: a short wait, a new file written by the caller, else refused.
inline constexpr ChangeRequest kUtilityChange{kUtilityLockPatience,
                                              ChangeRequest::WhenMissing::ReadAsEmpty,
                                              ChangeRequest::WhenNotWritable::Refuse};

// A card file opened for change.
struct OpenCardFile {
    // Where the file lies (its folder absolute, a followed link's file), the
    // path to replace and to name in messages after the open.
    std::filesystem::path path;
    // Open for reading on the file, or on an empty stand-in when it does
    // not exist (see existed).
    platform::OwnedFd fd;
    bool existed = false;
    // The file as opened (fstat).
    struct stat seen {};
    CardFileAccess access = CardFileAccess::Writable;
    // Held when access is Writable.
    std::optional<CardFileLock> lock;
    // The process that holds the lock, when access is InUse (0 when unknown).
    pid_t holder = 0;
};

// Where a refused open stopped, for callers that report the step.
enum class OpenStep {
    // Finding or opening the file (a link not followed among them).
    Open,
    // Taking the lock: no lock file can be made, or it is no file to lock.
    Lock,
    // The file may not be changed ("NAME: read-only").
    ReadOnly,
};

class OpenFailure : public platform::Error {
public:
    OpenFailure(OpenStep step, const platform::Error& cause)
        : platform::Error(cause), step_(step) {}
    OpenStep step() const { return step_; }

private:
    OpenStep step_;
};

// Opens the card file `name` for change as `request` says. Throws
// CardFileInUse when another holds the lock (and the request refuses what it
// cannot change), else OpenFailure; an empty name is a bad file name, a folder that is not there
// a path not found.
OpenCardFile openForChange(std::string_view name, const ChangeRequest& request);

// The file a card file name stands for, as openForChange takes it: the
// blanks around it dropped, its case as on disk (platform/dos_names.h);
// empty for a blank name. What a caller checks before a change is then the
// file changed.
std::filesystem::path cardFileNamed(std::string_view name);

// openForChange of a name cardFileNamed gave.
OpenCardFile openNamedForChange(const std::filesystem::path& named, const ChangeRequest& request);

// Opens for reading, by the same rules, the file now at `path` (a path from
// openForChange), for a caller that finds it replaced. Throws platform::Error.
int openAgainForReading(const std::filesystem::path& path);

// The name without the blanks DOS drops around a file name.
std::string_view trimBlanks(std::string_view name);

}  // namespace quendle::cardfile
