// Code page 437, the PC's character set, and Unicode: the screen holds CP437
// bytes, the terminal shows and sends Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quendle::platform {

// The glyph a byte shows on the PC screen. 0 and 255 show as a blank; 1 to 31
// and 127 as the PC's symbols for them (smileys, arrows, the house).
char32_t cp437ToUnicode(std::uint8_t byte);

// `bytes` in UTF-8, each byte as its glyph on a screen or a page.
std::string cp437ToUtf8(std::string_view bytes);

// CP437 text in UTF-8 for other programs: as cp437ToUtf8, but byte 255 gives
// a no-break space, so that it comes back as 255.
std::string cp437TextToUtf8(std::string_view bytes);

// Appends `codePoint`, one of the Basic Multilingual Plane, in UTF-8.
void appendUtf8(std::string& out, char32_t codePoint);

// The byte whose glyph is `codePoint`, or none; a no-break space gives 255.
std::optional<std::uint8_t> unicodeToCp437(char32_t codePoint);

}  // namespace quendle::platform
