// The postal code on a card, which has no field of its own: kept after the
// region in State when both fit its 8 characters ("CA 94110"), else after the
// city in City when both fit its 15 ("Lyon 69002"); a card without a region
// keeps it in City first, as such addresses are written. Going out, a last
// word that has the form of a code is given back its own component.
#pragma once

#include <string_view>

#include "interchange/text/imported_card.h"

namespace quendle::interchange {

// 3 to 10 digits, capital letters and dashes, at least two of them digits
// ("94110", "50-001", "SW1A" is none).
bool looksLikePostalCode(std::string_view word);

// Puts the UTF-8 `code` on `card`, whose city and state are already set;
// false when it fits nowhere (the caller counts it as not kept). An empty
// code is kept, being nothing.
bool keepPostalCode(ImportedCard& card, std::string_view code);

// A card's city and state (CP437, trailing blanks trimmed) with the postal
// code they hold taken apart; the code is empty when they hold none.
struct AddressParts {
    std::string_view city;
    std::string_view state;
    std::string_view code;
};
AddressParts postalCodeApart(std::string_view city, std::string_view state);

}  // namespace quendle::interchange
