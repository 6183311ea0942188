// Leftovers of a card file replacement whose writer was killed outright
// (SIGKILL, a power cut): every other way out removes its own. A file is
// taken for a leftover only when all of these hold:
// - its name is "QU" and six letters or digits, with no extension, the form
//   every replacement's name has;
// - it is a regular file of the user's own without any permission bit, as
//   a replacement is from its creation until the rename gives it its
//   target's;
// - no live process holds a lock on it: a replacement keeps one from its
//   first moment until it is closed.
#pragma once

#include <filesystem>
#include <string>

namespace quendle::cardfile {

// Removes the leftovers in `directory`; anything that cannot be looked at or
// removed is left alone, silently.
void removeStaleTemporaries(const std::filesystem::path& directory);

// Whether `name` has the form of a replacement's name.
bool hasTemporaryName(const std::string& name);

}  // namespace quendle::cardfile
