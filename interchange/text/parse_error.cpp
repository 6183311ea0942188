/*
 * Builds the error that readers throw and checks that text is UTF-8 without NUL bytes. The check
 * passes over plain ASCII by words, then by single bytes, and decodes a character only at a NUL or
 * a byte of 0x80 and up. Line numbers are counted only once something is wrong, so good input pays
 * nothing for them.
 */
#include "interchange/text/parse_error.h"

#include <unicode/utf8.h>

#include <algorithm>

#include "interchange/text/text_scan.h"

namespace quendle::interchange {

ParseError::ParseError(std::string_view source, std::size_t line, std::string_view problem)
    : std::runtime_error(std::string(source) + ":" +
                         (line > 0 ? std::to_string(line) + ":" : std::string()) + " " +
                         std::string(problem)),
      source_(source),
      line_(line),
      problem_(problem) {}

std::size_t lineAt(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + offset, '\n'));
}

void requireUtf8(std::string_view text, std::string_view source, std::size_t firstLine) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int64_t>(text.size());
    std::int64_t i = 0;
    while (i < length) {
        // The common case, ASCII without NUL, is passed over eight bytes at a time.
        if (i + 8 <= length) {
            const std::uint64_t w = word::load(text.data() + i);
            if (((w & word::kHighBits) | word::zeroLanes(w)) == 0) {
                i += 8;
                continue;
            }
        }
        if (bytes[i] != 0 && bytes[i] < 0x80) {
            ++i;
            continue;
        }
        // Taken before U8_NEXT, which moves `i` past the character, so that the error names the
        // line where the character begins.
        const auto start = static_cast<std::size_t>(i);
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c == 0) {
            throw ParseError(source, firstLine - 1 + lineAt(text, start), kNotText);
        }
        if (c < 0) {
            throw ParseError(source, firstLine - 1 + lineAt(text, start), "invalid UTF-8");
        }
    }
}

}  // namespace quendle::interchange
