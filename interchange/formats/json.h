// JSON in and out: an array of objects with the keys name, address, city,
// state, postalCode, phone1, phone2 and note, UTF-8. The postal code is kept
// in the city or state, and given back its own key.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "cardfile/card_record.h"
#include "interchange/text/imported_card.h"

namespace quendle::interchange {

// Every card of `text`, in array order; throws ParseError. JSON keeps no
// lines, so a card is known by its place: ImportedCard::line is 0.
void forEachJsonCard(std::string_view text, std::string_view sourceName,
                     const std::function<void(ImportedCard&&)>& take);

// The array is written a card at a time, one card to a line: each card is
// appended with `first` telling whether it opens the array, and the end
// closes it (`empty` when no card was written).
void appendJsonCard(std::string& out, const cardfile::CardRecord& record, bool first);
void appendJsonEnd(std::string& out, bool empty);

}  // namespace quendle::interchange
