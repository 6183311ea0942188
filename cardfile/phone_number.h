// A telephone number fitted to its 14-character field without becoming
// another number: written without its separators when it does not fit as it
// stands, and never cut.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quendle::cardfile {

inline constexpr std::size_t kPhoneWidth = 14;

// Blanks, dashes, dots, slashes and brackets: what people put between the
// digits of a number.
bool isPhoneSeparator(char c);

// How long `number` is without its separators.
std::size_t lengthWithoutSeparators(std::string_view number);

std::string withoutSeparators(std::string_view number);

// `number` as the field holds it: as it stands (trailing blanks dropped) when
// it fits, else without its separators when that fits, else none.
std::optional<std::string> phoneThatFits(std::string_view number);

}  // namespace quendle::cardfile
