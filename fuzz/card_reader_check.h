// What the fuzz targets of the card readers ask of every card read: written
// out again in the same format, it reads back as the same card.
#pragma once

#include <cstdlib>
#include <string>

#include "interchange/text/imported_card.h"
#include "interchange/text/parse_error.h"

namespace quendle::fuzz {

// Calls `read(text, take)` with a check of each card; bad input may fail only
// with ParseError. `writeAndReadBack(record)` gives the card read back from
// the record written.
template <typename Read, typename WriteAndReadBack>
void checkReader(std::string_view text, Read read, WriteAndReadBack writeAndReadBack) {
    try {
        read(text, [&](interchange::ImportedCard&& card) {
            if (writeAndReadBack(card.record) != card.record) std::abort();
        });
    } catch (const interchange::ParseError&) {
    }
}

}  // namespace quendle::fuzz
