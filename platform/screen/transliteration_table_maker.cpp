// Writes the table of platform/screen/transliteration.cpp: for every assigned
// character from U+00A0 to U+2FFFF, the ASCII that ICU's Latin-ASCII
// transliteration makes of it, else that of Any-Latin then Latin-ASCII (other
// scripts through Latin), else nothing; a few symbols both leave alone get
// forms of their own. Run at build time: TABLE_MAKER OUTPUT.
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr std::pair<char32_t, std::string_view> kSymbols[] = {
    {U'\u20AC', "EUR"},
    {U'\u2122', "TM"},
    {U'\u00A9', "(C)"},
    {U'\u00AE', "(R)"},
};

std::unique_ptr<icu::Transliterator> transliterator(const char* id) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> t(
        icu::Transliterator::createInstance(id, UTRANS_FORWARD, status));
    if (U_FAILURE(status)) {
        std::fprintf(stderr, "transliteration %s: %s\n", id, u_errorName(status));
        std::exit(1);
    }
    return t;
}

bool printableAscii(const std::string& text) {
    if (text.empty()) return false;
    for (unsigned char c : text) {
        if (c < 0x20 || c > 0x7E) return false;
    }
    return true;
}

std::string asciiBy(icu::Transliterator& t, UChar32 c) {
    icu::UnicodeString text(c);
    t.transliterate(text);
    std::string ascii;
    text.toUTF8String(ascii);
    return printableAscii(ascii) ? ascii : std::string{};
}

std::string formOf(icu::Transliterator& latin, icu::Transliterator& anyScript, UChar32 c) {
    for (auto [symbol, text] : kSymbols) {
        if (static_cast<UChar32>(symbol) == c) return std::string(text);
    }
    std::string ascii = asciiBy(latin, c);
    return ascii.empty() ? asciiBy(anyScript, c) : ascii;
}

// `text` as the body of a C++ string literal.
std::string quoted(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '\\' || c == '?') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    const auto latin = transliterator("Latin-ASCII");
    const auto anyScript = transliterator("Any-Latin; Latin-ASCII");
    std::vector<std::pair<UChar32, std::string>> forms;
    for (UChar32 c = 0xA0; c < 0x30000; ++c) {
        if ((c >= 0xD800 && c < 0xE000) || !u_isdefined(c)) continue;
        std::string form = formOf(*latin, *anyScript, c);
        if (!form.empty()) forms.emplace_back(c, std::move(form));
    }

    std::string codePoints, ends, text;
    std::size_t end = 0;
    for (std::size_t i = 0; i < forms.size(); ++i) {
        end += forms[i].second.size();
        const char* between = i % 12 == 11 ? ",\n" : ", ";
        codePoints += std::to_string(forms[i].first) + between;
        ends += std::to_string(end) + between;
        text += forms[i].second;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << "// Made by transliteration_table_maker from ICU " << U_ICU_VERSION << "; do not edit.\n"
        << "constexpr char32_t kCodePoints[] = {\n"
        << codePoints << "};\n"
        << "constexpr std::uint32_t kEnds[] = {\n"
        << ends
        << "};\n"
        // One literal longer than the 64 KiB the standard asks compilers to
        // take, which GCC and Clang take.
        << "#pragma GCC diagnostic push\n"
        << "#pragma GCC diagnostic ignored \"-Woverlength-strings\"\n"
        << "constexpr char kForms[] =\n";
    for (std::size_t at = 0; at < text.size(); at += 100) {
        out << "    \"" << quoted(text.substr(at, 100)) << "\"\n";
    }
    out << "    ;\n#pragma GCC diagnostic pop\n";
    out.close();
    return out ? 0 : 1;
}
