// The one-writer lock of a card file. Every program that writes a card file
// holds it from before it reads the cards it changes until the new file is
// in place. The card file itself is replaced by a rename on every change, so
// the lock lies on a file of its own beside it: ".<NAME>.LCK", the card
// file's name in capitals, as DOS names are one in any case. The holder
// writes its process number into it, so that others can say who holds it,
// and removes it when it lets go.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>

#include "platform/os/error.h"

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
    // can replace the card file there either).
    static CardFileLock acquire(const std::filesystem::path& cardFile,
                                std::chrono::milliseconds patience);

    CardFileLock(CardFileLock&& other) noexcept;
    CardFileLock& operator=(CardFileLock&& other) noexcept;
    CardFileLock(const CardFileLock&) = delete;
    CardFileLock& operator=(const CardFileLock&) = delete;
    ~CardFileLock();

    // Lets go early; the destructor does it otherwise.
    void release();

private:
    CardFileLock(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}

    int fd_ = -1;
    std::filesystem::path path_;
};

// The lock file of `cardFile`.
std::filesystem::path lockPathOf(const std::filesystem::path& cardFile);

// Notes `copy` (empty: none) in the lock file of `cardFile` as the copy its
// holder is writing; nothing when there is no lock file. Only the holder
// calls it.
void notePendingCopy(const std::filesystem::path& cardFile, const std::filesystem::path& copy);

// Whether the file open on `fd` is the one that bears the name `path` now,
// not one renamed over or removed since it was opened.
bool bearsName(int fd, const std::filesystem::path& path);

// How long a utility waits for the lock before it gives up on a file.
inline constexpr std::chrono::milliseconds kUtilityLockPatience{2000};

}  // namespace quendle::cardfile
