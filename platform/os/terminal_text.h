// Text that came from a card, a file or a server, made fit to show on a
// terminal: in the terminal's characters, with every control character
// (U+0000 to U+001F, U+007F to U+009F) shown as "?", so that no card, file
// name or server answer can move the cursor, set the title or recolour the
// terminal. Files and pipes get the bytes as they are; only what goes to a
// terminal passes through here.
#pragma once

#include <string>
#include <string_view>

namespace quendle::platform {

// The character set a terminal is taken to use: the user's locale's (LC_ALL,
// LC_CTYPE, LANG); UTF-8 for a locale of plain ASCII (C, POSIX, or none that
// is installed), which is most often a locale left unset on a UTF-8
// terminal.
std::string terminalCharset();

// `text`, in the terminal's character set, with each control character and
// each byte that begins no character of that set as "?". For a card's text
// (CP437), see cardTextForTerminal() in screen/cp437_encoder.h.
std::string withoutControls(std::string_view text);

}  // namespace quendle::platform
