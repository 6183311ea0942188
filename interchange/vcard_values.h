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

// Text with \\ \; \, \n (and \N) undone, a line break given as "\n". Another
// backslash stays, as older writers did not escape. An unescaped comma gives
// `commaJoin` when that is set (3.0 and 4.0 separate values by commas in
// structured values), else a comma.
std::string unescapeText(std::string_view value, std::optional<std::string_view> commaJoin = {});

// The components of a structured value, split at unescaped ";" and each
// unescaped as unescapeText does.
std::vector<std::string> splitComponents(std::string_view value,
                                         std::optional<std::string_view> commaJoin);

}  // namespace quendle::interchange
