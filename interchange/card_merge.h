// Bringing cards into a card file: each card not already there is added, and
// the file is kept in the card manager's name order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "cardfile/card_record.h"

namespace quendle::interchange {

struct MergeCounts {
    std::int64_t added = 0;
    std::int64_t alreadyPresent = 0;  // equal in all seven fields to a card there before
    bool operator==(const MergeCounts&) const = default;
};

// Adds to `cards` each of `incoming` that is not equal to a card in it (those
// added before included), then sorts by the 30-byte name as the card manager
// does: stably, so cards of the same name keep their order and new ones come
// after the old.
MergeCounts mergeCards(std::vector<cardfile::CardRecord>& cards,
                       const std::vector<cardfile::CardRecord>& incoming);

// The same on the card file `name` (found as DOS finds it, created when
// missing), replaced in one step; when nothing is added it is left as it is.
// Throws platform::Error.
MergeCounts mergeIntoCardFile(const std::filesystem::path& name,
                              const std::vector<cardfile::CardRecord>& incoming);

}  // namespace quendle::interchange
