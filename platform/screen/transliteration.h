// The nearest ASCII of a character that code page 437 lacks ("C" for "Ć",
// "EUR" for "€", "Zh" for "Ж"). The table is made from ICU's transliteration
// when the programs are built, so that what the card manager types and what
// cardport writes are the same letters, and the card manager starts without
// loading ICU.
#pragma once

#include <string_view>

namespace quendle::platform {

// The ASCII form of `c`, empty when it has none.
std::string_view asciiFormOf(char32_t c);

}  // namespace quendle::platform
