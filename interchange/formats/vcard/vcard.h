// vCard 2.1, 3.0 and 4.0 in, vCard 4.0 out.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cardfile/card_record.h"
#include "interchange/text/imported_card.h"

namespace quendle::interchange {

// Every vCard in `text`, in file order. Throws ParseError, naming `sourceName`
// and the line, for text that is not vCards.
std::vector<ImportedCard> readVcards(std::string_view text, std::string_view sourceName);

// The same, handing each card on as it is read, so that no list is kept.
void forEachVcard(std::string_view text, std::string_view sourceName,
                  const std::function<void(ImportedCard&&)>& take);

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
