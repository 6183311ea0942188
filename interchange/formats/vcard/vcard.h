// vCard 2.1, 3.0 and 4.0 in, vCard 4.0 out.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cardfile/card_record.h"
#include "interchange/text/byte_stream.h"
#include "interchange/text/imported_card.h"
#include "interchange/text/parse_error.h"

namespace quendle::interchange {

// Every vCard of `in`, handed on as it is read, in file order: a value the
// card does not hold is passed over unread, so memory stays bounded whatever
// the source's size. Throws ParseError, naming the stream and the line, for
// text that is not vCards; a card that is bad goes to `onBadCard` when given,
// and the reading goes on after it.
void streamVcards(ByteStream& in, const std::function<void(ImportedCard&&)>& take,
                  const BadCard* onBadCard = nullptr);

// The same for vCards given whole, as the other readers of text take them.
void forEachVcard(std::string_view text, std::string_view sourceName,
                  const std::function<void(ImportedCard&&)>& take);

// Every vCard of `text`, named `sourceName` in errors.
std::vector<ImportedCard> readVcards(std::string_view text, std::string_view sourceName);

// One vCard 4.0 for `record`, lines ended by CR LF and folded at 75 bytes.
std::string writeVcard(const cardfile::CardRecord& record, std::string_view uid);
void appendVcard(std::string& out, const cardfile::CardRecord& record, std::string_view uid);

// CP437 card text as the UTF-8 of a vCard text value, "\\", "," and ";"
// escaped.
void appendVcardText(std::string& out, std::string_view cp437);

// Folds the content line that begins at `start` of `out` so that no line
// passes 75 bytes and no character is split, and ends it with CR LF.
void endVcardLine(std::string& out, std::size_t start);

}  // namespace quendle::interchange
