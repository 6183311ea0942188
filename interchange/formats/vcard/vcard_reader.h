// The card reader under streamVcards, for the readings that take a stream in
// parts: one pass over a stream, and what its end tells.
#pragma once

#include <cstddef>
#include <functional>

#include "interchange/text/byte_stream.h"
#include "interchange/text/imported_card.h"
#include "interchange/text/parse_error.h"

namespace quendle::interchange {

struct VcardRun {
    std::size_t lines = 0;     // the physical lines read, once the pass has ended
    bool endedInCard = false;  // the text ended inside a card, so a card was cut
};

// Reads the vCards of `in` from where it stands, as streamVcards does, but
// with no byte order mark passed over and lines counted from 1; `run` is
// filled as the pass goes, a pass that throws included.
void readVcardRun(ByteStream& in, const std::function<void(ImportedCard&&)>& take,
                  const BadCard* onBadCard, VcardRun& run);

}  // namespace quendle::interchange
