// The name of a contact that has none: a card file holds no card without a
// name, so such a contact is named from what it does have, and the user told.
#pragma once

#include <string_view>

#include "interchange/text/imported_card.h"

namespace quendle::interchange {

enum class NameSource { None, Organisation, Email, Phone };

// When `card` has no name yet, names it from `organisation` as it stands,
// else from `email`, else from `number` (UTF-8, the first that is not
// blank), counts it and notes on the card where the name came from. Returns
// what it was named from, None when it had a name or nothing to name it by.
NameSource nameFromOthers(ImportedCard& card, std::string_view organisation, std::string_view email,
                          std::string_view number);

}  // namespace quendle::interchange
