// CSV in and out. In: RFC 4180 with a header row, UTF-8 with or without a
// byte order mark, comma or semicolon separated (guessed from the header);
// columns found by the header names the usual exporters write. A file with
// no header whose lines are seven quoted fields is taken for sandrick's
// delimited format (CP437). Out: the header Name,Address,City,State,Postal
// Code,Phone 1,Phone 2,Note and one row per card, UTF-8, CR LF; the postal
// code kept in City or State is given its own column.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "cardfile/card_record.h"
#include "interchange/text/imported_card.h"

namespace quendle::interchange {

// Every card of `text`, in file order; throws ParseError.
void forEachCsvCard(std::string_view text, std::string_view sourceName,
                    const std::function<void(ImportedCard&&)>& take);

void appendCsvHeader(std::string& out);
void appendCsvRow(std::string& out, const cardfile::CardRecord& record);

}  // namespace quendle::interchange
