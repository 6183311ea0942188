// Bringing cards into a card file: each card not already there is added in
// the card manager's name order, through the card file's one write path
// under its lock.
#pragma once

#include <cstdint>
#include <filesystem>

#include "cardfile/card_batch.h"
#include "cardfile/card_record.h"

namespace quendle::interchange {

struct MergeCounts {
    std::int64_t added = 0;
    std::int64_t alreadyPresent = 0;  // equal in all seven fields to a card there before
    bool operator==(const MergeCounts&) const = default;
};

// Adds to the card file `name` (found as DOS finds it, created when missing)
// each card of `incoming` that is not equal to one in the file or to one
// added before it; a new card goes after the cards of its name. When nothing
// is added an existing file is left as it is. Throws platform::Error (the
// card file then stays as it was), cardfile::CardFileInUse among them.
MergeCounts mergeIntoCardFile(const std::filesystem::path& name, cardfile::CardBatch incoming);

}  // namespace quendle::interchange
