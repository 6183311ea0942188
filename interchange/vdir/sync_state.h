// The small state file a sync keeps in its vdir: which card file the vdir is
// kept in step with, and every card as the last sync left it, with its file,
// UID and the hash of the file's bytes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "interchange/vdir/sync_plan.h"

namespace quendle::interchange {

// Its name has no ".vcf", so vdir tools pass it by.
inline constexpr std::string_view kSyncStateName = ".cardport-state";

struct SyncState {
    std::string cardFile;  // absolute path of the card file
    std::vector<SyncedCard> cards;
    bool operator==(const SyncState&) const = default;
};

std::string formatSyncState(const SyncState& state);
// Throws ParseError naming `sourceName` and the line on a malformed file.
SyncState parseSyncState(std::string_view text, std::string_view sourceName);

}  // namespace quendle::interchange
