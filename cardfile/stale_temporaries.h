// Leftovers of a card file replacement whose writer was killed outright
// (SIGKILL, a power cut): every other way out removes its own. A file is
// taken for a leftover only when all of these hold:
// - its name is "QU" and six letters or digits, with no extension, the form
//   every replacement's name has;
// - it is a regular file of the user's own, and either it has no permission
//   bit, as a replacement has from its creation until it takes its target's
//   just before the rename, or the lock file of the card file it was to
//   replace names it (card_file_lock.h);
// - no live process holds a lock on it: a replacement keeps one from its
//   first moment until it is closed.
#pragma once

#include <filesystem>
#include <string>

namespace quendle::cardfile {

// Removes the leftovers in `directory`; anything that cannot be looked at or
// removed is left alone, silently.
void removeStaleTemporaries(const std::filesystem::path& directory);

// Removes `path`, a copy that a card file's lock file names, when it is a
// leftover by the rules above.
void removeLeftOverCopy(const std::filesystem::path& path);

// Whether `name` has the form of a replacement's name.
bool hasTemporaryName(const std::string& name);

}  // namespace quendle::cardfile
