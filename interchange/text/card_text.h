// Card text and Unicode: outside text arrives as UTF-8 and is stored as CP437
// bytes cut to the field width; card bytes leave as UTF-8. What cannot be
// kept whole is counted, so a summary can say so.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cardfile/card_record.h"

namespace quendle::interchange {

struct MappingCounts {
    std::int64_t shortenedFields = 0;
    std::int64_t replacedCharacters = 0;
    std::int64_t propertiesNotKept = 0;
    std::int64_t phonesTooLong = 0;  // left empty rather than cut into another number
    std::int64_t namesGiven = 0;     // cards named from their organisation, e-mail or number

    MappingCounts& operator+=(const MappingCounts& other);
    bool operator==(const MappingCounts&) const = default;
};

// UTF-8 text (already checked to be UTF-8) as CP437 bytes. A character CP437
// lacks becomes its nearest ASCII form ("g" for "ğ", "EUR" for "€") or "?", a
// control character a blank, each counted as replaced; a line break becomes a
// blank and is not counted.
std::string toCp437(std::string_view utf8, MappingCounts& counts);

// Sets field `f` of `record` from UTF-8 text, converted as toCp437 does and cut
// at the field's width (counted as shortened; trailing blanks do not count).
// The line breaks of an address become ", ".
// A name loses its leading blanks, and a leading "~", which would mark the card
// deleted, becomes "-" (counted as replaced). Returns whether it was cut.
bool setFieldText(cardfile::CardRecord& record, cardfile::Field f, std::string_view utf8,
                  MappingCounts& counts);

// The same for text that is CP437 bytes already.
bool setFieldBytes(cardfile::CardRecord& record, cardfile::Field f, std::string_view cp437,
                   MappingCounts& counts);

// Field `f` of `record` as UTF-8, trailing blanks trimmed.
std::string fieldText(const cardfile::CardRecord& record, cardfile::Field f);

// A card's name "Family, Given" split at its first ", ", as vCard's N and FN
// take it; none for a name without one (an organisation's, say), which shows
// as it stands, with no parts of a person's name.
struct PersonName {
    std::string_view family;
    std::string_view given;
};
std::optional<PersonName> personNameOf(std::string_view name);

// The card as it goes out to other programs: a name that begins with blanks
// (which the pack would take for an empty card) without them.
cardfile::CardRecord withNameUnblanked(const cardfile::CardRecord& record);

// A record that is no deleted card and holds text, but no name: a card that
// goes out nowhere and is named by its place.
bool isNameless(const cardfile::CardRecord& record);

}  // namespace quendle::interchange
