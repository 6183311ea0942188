// The one-writer lock of a card file. Every program that writes a card file
// holds it from before it reads the cards it changes until the new file is
// in place. The card file itself is replaced by a rename on every change, so
// the lock lies on a file of its own beside it: ".<NAME>.LCK", the card
// file's name in capitals, as DOS names are one in any case. The holder
// writes its process number into it, so that others can say who holds it,
// and the copy it is writing, and removes it when it lets go (also when an
// interrupt, hang-up or termination ends the program).
//
// In a folder others can write, a lock file is only trusted when it is the
// user's own: a regular file with one link, owned by the user, or made now.
// Another user's lock file is locked all the same (opened to read), but never
// written, truncated or removed, and what it names is not believed. A lock
// file reached through a link is refused unless the link may be followed
// (platform/trusted_links.h).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/os/error.h"
#include "platform/os/replacement_file.h"

namespace quendle::cardfile {

// The lock is held by another live process.
class CardFileInUse : public platform::Error {
public:
    CardFileInUse(const std::filesystem::path& cardFile, pid_t holder);
    // 0 when the holder has not written its number yet.
    pid_t holder() const { return holder_; }

private:
    pid_t holder_;
};

class CardFileLock {
public:
    // Takes the lock of the card file `cardFile` (the path as it lies on
    // disk), waiting up to `patience` for a holder to let go. Throws
    // CardFileInUse when it is still held then, and platform::Error when the
    // lock file cannot be made (a directory that takes no new file: nothing
    // can replace the card file there either) or is no file to lock. A copy
    // that a killed holder of the user's noted is removed.
    static CardFileLock acquire(const std::filesystem::path& cardFile,
                                std::chrono::milliseconds patience);

    CardFileLock(CardFileLock&& other) noexcept;
    CardFileLock& operator=(CardFileLock&& other) noexcept;
    CardFileLock(const CardFileLock&) = delete;
    CardFileLock& operator=(const CardFileLock&) = delete;
    ~CardFileLock();

    // Whether the lock file is the user's own: written, noted in, removed.
    bool ownsLockFile() const { return own_; }

    // Lets go early; the destructor does it otherwise.
    void release();

private:
    CardFileLock(int fd, int dir, std::string name, bool own);

    int fd_ = -1;
    // The lock file's folder and name in it, as it was opened.
    int dir_ = -1;
    std::string name_;
    bool own_ = false;
};

// The lock file of `cardFile`.
std::filesystem::path lockPathOf(const std::filesystem::path& cardFile);

// Notes `copy` (an empty path: none) in the lock file of `cardFile` as the
// copy its holder is writing, so that the next holder can remove it should
// this one be killed. Nothing unless this process holds that lock and the
// lock file is its own.
void notePendingCopy(const std::filesystem::path& cardFile, const platform::PendingName& copy);

// From now on every copy this process makes (platform::ReplacementFile)
// without a note of its own is noted before it has a name: in the lock file
// this process holds in the copy's folder, else in a lock file of the copy's
// own (".QUXXXXXX.LCK") held until it is in place. Taking any lock does it;
// a program that writes files but takes no lock calls it at its start.
void noteEveryCopy();

// Whether the file open on `fd` is the one that bears the name `path` now,
// not one renamed over or removed since it was opened (a link there now is
// not it).
bool bearsName(int fd, const std::filesystem::path& path);

// How long a utility waits for the lock before it gives up on a file.
inline constexpr std::chrono::milliseconds kUtilityLockPatience{2000};

}  // namespace quendle::cardfile
