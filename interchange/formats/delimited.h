// sandrick's delimited format: no header, a line per card of seven fields,
// each in double quotes with nothing escaped, CP437, CR LF.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "interchange/text/imported_card.h"

namespace quendle::interchange {

// The seven fields of `line` (without its line end, quotes taken off), or
// nothing when it is not seven quoted fields.
std::optional<std::vector<std::string_view>> delimitedFields(std::string_view line);

// Every card of `text`, in file order; throws ParseError for a line that is
// not seven quoted fields. A deleted card comes in without a name.
void forEachDelimitedCard(std::string_view text, std::string_view sourceName,
                          const std::function<void(ImportedCard&&)>& take);

}  // namespace quendle::interchange
