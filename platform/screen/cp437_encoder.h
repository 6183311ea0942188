// CP437 text in the character set of a terminal: each byte of the upper half
// becomes the same character in that set, so that "M\x81ller" shows as Müller
// on a UTF-8 terminal and on a Latin-1 one alike.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace quendle::platform {

class Cp437Encoder {
public:
    // For the character set named (as iconv knows it); one iconv does not
    // know gives UTF-8. A character the set lacks becomes "?".
    explicit Cp437Encoder(const std::string& charset);

    // For the character set of the user's locale (LC_ALL, LC_CTYPE, LANG),
    // without changing the program's own locale. A locale of plain ASCII (C,
    // POSIX, or none that is installed) gets UTF-8: it is most often a locale
    // left unset on a UTF-8 terminal.
    static Cp437Encoder forLocale();

    // Bytes 0 to 127 stay as they are.
    std::string encode(std::string_view cp437) const;

private:
    std::array<std::string, 128> upperHalf_;
};

// A card's text as a terminal is to show it (os/terminal_text.h): in the
// locale's characters, with control characters as "?".
std::string cardTextForTerminal(std::string_view cp437);

}  // namespace quendle::platform
