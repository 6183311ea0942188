// Leftovers of card file writers killed outright (SIGKILL, a power cut):
// every other way out removes its own. A writer notes in its lock file
// (card_file_lock.h) the copy it is writing, by name, device and inode,
// before the copy has a name; the next writer of the same user that finds
// the lock file no one holds removes exactly that copy, and the lock file.
// A file is removed as a leftover only when all of these hold:
// - a lock file of the user's own (a regular file with one link, owned by the
//   user) that no live process holds names it;
// - its name is "QU" and six letters or digits, with no extension;
// - it is a regular file of the user's own, the file noted (same device and
//   inode), or, noted before it was made, one with no permission bits;
// - no live process holds a lock on it: a copy keeps one from its first
//   moment until it is closed.
// Nothing is taken for a leftover by its name and permissions alone.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/os/replacement_file.h"

namespace quendle::cardfile {

// Removes the leftovers noted in the user's own lock files in `directory`
// that no one holds, and those lock files; anything that cannot be looked
// at or removed is left alone, silently.
void removeStaleTemporaries(const std::filesystem::path& directory);

// Whether `name` has the form of a copy's name ("QU" and six letters or
// digits), or of a lock file of a copy's own (".QUXXXXXX.LCK"): a folder
// holding one may hold what a killed writer left.
bool hasTemporaryName(const std::string& name);

// The text of the lock file open on `fd` (its first few hundred bytes).
std::string lockFileText(int fd);

// The line that notes `copy` in a lock file lying in `lockFolder`:
// "DEVICE INODE NAME", the name bare for a copy in that folder.
std::string copyNote(const platform::PendingName& copy, const std::filesystem::path& lockFolder);

// Removes the copy that `lockText`, the text of the user's own lock file in
// `lockFolder` whose holder is gone, notes, when it is a leftover by the
// rules above.
void removeCopyNotedIn(std::string_view lockText, const std::filesystem::path& lockFolder);

}  // namespace quendle::cardfile
