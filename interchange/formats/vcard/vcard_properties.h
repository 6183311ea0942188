// The one table of vCard properties and card fields: which properties the
// reader takes, which the writer gives from a card, and which a card cannot
// hold. The reader, the writer and the update of a vdir file all go by it.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace quendle::interchange {

enum class VcardProperty {
    Begin,
    End,
    Version,
    ProductId,
    Uid,
    Revision,
    FormattedName,  // FN: the card's name, in display order
    Name,           // N: the card's name, "Family, Given Middle"
    Address,        // ADR: address, city and state
    Phone,          // TEL: phone 1 and phone 2
    Note,           // NOTE: the note
    Kind,           // KIND: an organisation is named after it
    ShowAs,         // X-ABSHOWAS: the same, as address books of one maker say it
    Organisation,   // ORG: the name of an organisation, and of a card with no other
    Email,          // EMAIL: the name of a card with nothing better
    Other,          // nothing on the card
};

// What a property is to a card.
enum class PropertyRole {
    Frame,      // the card's frame: read or written by the format itself, never counted
    Field,      // held in a card field, and written from it
    Consulted,  // read to name a card, otherwise not kept
    NotKept,    // nothing on the card
};

struct VcardPropertyRow {
    VcardProperty property;
    std::string_view name;  // in capitals
    PropertyRole role;
};

std::span<const VcardPropertyRow> vcardProperties();

// The property a name stands for, in any case, without its group; Other for
// any name not in the table.
VcardProperty vcardPropertyNamed(std::string_view name);

const VcardPropertyRow& vcardPropertyRow(VcardProperty property);

// Whether the reader keeps the property's value (a held value is bounded);
// the others are passed over unread, whatever their length.
bool isHeld(VcardProperty property);

}  // namespace quendle::interchange
