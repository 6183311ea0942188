// cardport sync: a card file and a vdir kept in step, both ways. The card
// file is read and replaced in one step under its lock; the vdir's files are
// replaced one by one, each in one step; the state file goes last, so a sync
// cut short is completed by the next.
#pragma once

#include <filesystem>
#include <ostream>
#include <string_view>

namespace quendle::interchange {

// Returns the exit status, 0; throws on a refusal or a failure (cardport
// reports either). With `verbose`, each card carried either way is named
// first, with what it lost.
int syncCardFile(std::string_view cardFileName, const std::filesystem::path& vdir, bool verbose,
                 std::ostream& err);

}  // namespace quendle::interchange
