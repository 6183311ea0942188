// The small state file a sync keeps in its vdir: which card file the vdir is
// kept in step with, and every card as the last sync left it, with its file,
// UID and the hash of the file's bytes.
#pragma once

#include <cstddef>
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
    // The changes appended to the file since it was last written whole.
    std::size_t appended = 0;
    bool operator==(const SyncState&) const = default;
};

std::string formatSyncState(const SyncState& state);
// The same of a state whose entries are held elsewhere.
std::string formatSyncState(std::string_view cardFile, const std::vector<const SyncedCard*>& cards);

// Lines to append to a state file: each card of `set` takes the place of the
// entry of its file or is added, each file of `removed` loses its entry. A
// sync that changed a few cards appends them, rather than writing every
// card again; a last line cut short (a sync killed while appending) is
// passed by, as its sync is completed by the next.
std::string formatSyncChanges(const std::vector<const SyncedCard*>& set,
                              const std::vector<std::string_view>& removed);

// Throws ParseError naming `sourceName` and the line on a malformed file.
SyncState parseSyncState(std::string_view text, std::string_view sourceName);

}  // namespace quendle::interchange
