// The card the sync tests build most: a name and a first phone.
#pragma once

#include <string_view>

#include "cardfile/card_record.h"

namespace quendle::test {

inline cardfile::CardRecord card(std::string_view name, std::string_view phone = "") {
    cardfile::CardRecord r;
    r.setField(cardfile::Field::Name, name);
    r.setField(cardfile::Field::Phone1, phone);
    return r;
}

}  // namespace quendle::test
