// Property values of vCard text: transfer encodings, character sets, and
// the backslash escapes of text and of structured values (N, ADR).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendle::interchange {

// "=41" as "A"; an "=" not followed by two hex digits stays as it is.
std::string decodeQuotedPrintable(std::string_view text);

// Bytes in the character set named (as vCard 2.1's CHARSET names it) as
// UTF-8; none when the set is unknown.
std::optional<std::string> convertToUtf8(std::string_view bytes, std::string_view charset);

// Text with \\ \; \, \n (and \N) undone, a line break given as "\n", put in
// `out` (whose room is used again). Another backslash stays, as older writers
// did not escape. An unescaped comma gives `commaJoin` when that is set (3.0
// and 4.0 separate values by commas in structured values), else a comma.
void unescapeInto(std::string& out, std::string_view value,
                  std::optional<std::string_view> commaJoin = {});

// The components of a structured value, split at unescaped ";" and each
// unescaped as unescapeInto does, put in the first elements of `into` (grown
// when needed, its strings' room used again); returns how many there are.
std::size_t splitComponents(std::string_view value, std::optional<std::string_view> commaJoin,
                            std::vector<std::string>& into);

}  // namespace quendle::interchange
