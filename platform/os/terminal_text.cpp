#include "platform/os/terminal_text.h"

#include <langinfo.h>
#include <locale.h>

#include <cwchar>

namespace quendle::platform {

namespace {

constexpr std::string_view kUtf8 = "UTF-8";
constexpr std::string_view kAscii = "ANSI_X3.4-1968";  // glibc's name for the C locale's set
constexpr char kShownForControl = '?';

bool isControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// The length of the UTF-8 character `text` begins with, its code point in
// `c`; 0 when the bytes there are no character (a stray continuation byte,
// a cut or overlong sequence, a surrogate).
std::size_t utf8Character(std::string_view text, char32_t& c) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        c = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (byte(i) & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return length;
}

// The locale's own decoding, for a character set other than UTF-8; wide
// characters are Unicode code points in glibc.
std::size_t localeCharacter(std::string_view text, char32_t& c) {
    std::mbstate_t state{};
    wchar_t wide = 0;
    std::size_t n = std::mbrtowc(&wide, text.data(), text.size(), &state);
    if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) return 0;
    c = static_cast<char32_t>(wide);
    return n == 0 ? 1 : n;  // a NUL byte
}

struct TerminalSet {
    std::string charset{kUtf8};
    // The user's locale, for decoding a set other than UTF-8; null for UTF-8.
    locale_t locale = nullptr;
};

const TerminalSet& terminalSet() {
    static const TerminalSet set = [] {
        TerminalSet found;
        locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
        if (locale == nullptr) return found;
        const char* codeset = ::nl_langinfo_l(CODESET, locale);
        if (codeset == nullptr || *codeset == '\0' || codeset == kAscii || codeset == kUtf8) {
            ::freelocale(locale);
            return found;
        }
        found.charset = codeset;
        found.locale = locale;  // kept for the life of the program
        return found;
    }();
    return set;
}

}  // namespace

std::string terminalCharset() {
    return terminalSet().charset;
}

std::string withoutControls(std::string_view text) {
    const TerminalSet& set = terminalSet();
    locale_t previous = set.locale != nullptr ? ::uselocale(set.locale) : nullptr;
    std::string shown;
    shown.reserve(text.size());
    while (!text.empty()) {
        char32_t c = 0;
        std::size_t n = set.locale != nullptr ? localeCharacter(text, c) : utf8Character(text, c);
        if (n == 0 || isControl(c)) {
            shown += kShownForControl;
            n = n == 0 ? 1 : n;
        } else {
            shown.append(text.substr(0, n));
        }
        text.remove_prefix(n);
    }
    if (previous != nullptr) ::uselocale(previous);
    return shown;
}

}  // namespace quendle::platform
