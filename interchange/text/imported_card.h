// A card as a reader brings it in, with what its mapping could not keep.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cardfile/card_record.h"
#include "interchange/text/card_text.h"

namespace quendle::interchange {

struct ImportedCard {
    cardfile::CardRecord record;
    std::string uid;  // empty when the source has none
    MappingCounts counts;
    std::size_t line = 0;  // where the card begins in its source
    std::vector<cardfile::Field> shortened;
    std::vector<std::string> notKept;  // names of the properties not kept
    // What the card lost or was given that the user must hear of even
    // without --verbose: "phone 1 too long", "named from its e-mail address".
    std::vector<std::string> remarks;
};

}  // namespace quendle::interchange
