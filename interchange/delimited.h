// sandrick's delimited format: no header, a line per card of seven fields,
// each in double quotes with nothing escaped, CP437, CR LF.
#pragma once

#include <functional>
#include <string_view>

#include "interchange/imported_card.h"

namespace quendle::interchange {

// Whether `line` (without its line end) is seven quoted fields.
bool isDelimitedLine(std::string_view line);

// Every card of `text`, in file order; throws ParseError for a line that is
// not seven quoted fields. A deleted card comes in without a name.
void forEachDelimitedCard(std::string_view text, std::string_view sourceName,
                          const std::function<void(ImportedCard&&)>& take);

}  // namespace quendle::interchange
