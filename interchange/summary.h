// What an import did, in the words of its summary line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "interchange/card_merge.h"
#include "interchange/text/card_text.h"
#include "interchange/text/imported_card.h"

namespace quendle::interchange {

struct ImportSummary {
    MergeCounts merge;
    MappingCounts counts;
    std::int64_t unnamed = 0;   // cards without a name, which a card file cannot hold
    std::int64_t badCards = 0;  // cards that could not be read, left out on request
};

// "1 card" or "2 cards".
std::string counted(std::int64_t n, std::string_view one, std::string_view many);

// "0 fields shortened, 2 properties not kept, 1 character replaced", then,
// when there are any, ", 1 phone too long, left empty".
std::string describeLosses(const MappingCounts& counts);

// "3 cards added, 1 already present, " and the losses as above, then, when
// there are any, ", 1 card without a name named from its organisation,
// e-mail or number", ", 1 card without a name left out" and ", 1 bad card
// left out".
std::string describe(const ImportSummary& summary);

// What a card brought in lost: "shortened name; not kept EMAIL, BDAY; 1
// character replaced", each part only when there is one; empty for none.
std::string lossesOf(const ImportedCard& card);

}  // namespace quendle::interchange
