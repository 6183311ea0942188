/*
 * Undoes the encodings of a raw property value, each step as a plain function that keeps nothing
 * between calls. Quoted-printable decoding gives bytes, which may still need the character set
 * conversion. A structured value is cut while still escaped and each piece is unescaped
 * afterwards; in the other order an escaped ";" would pass for a separator.
 */
#include "interchange/formats/vcard/vcard_values.h"

#include <unicode/ucnv.h>

#include <memory>

#include "interchange/text/text_scan.h"

namespace quendle::interchange {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The end of the component starting at `from`: the next ";" not escaped.
std::size_t componentEnd(std::string_view value, std::size_t from) {
    for (std::size_t i = from; i < value.size(); ++i) {
        // Skipping the byte after a backslash keeps pairs together: in "a\\;b" the two backslashes
        // are one pair, so the ";" at index 3 does separate.
        if (value[i] == '\\')
            ++i;
        else if (value[i] == ';')
            return i;
    }
    return value.size();
}

}  // namespace

std::string decodeQuotedPrintable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The bound keeps both digits inside the text, so a cut-off "=4" at the end is copied as
        // it stands.
        if (text[i] == '=' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::optional<std::string> convertToUtf8(std::string_view bytes, std::string_view charset) {
    UErrorCode status = U_ZERO_ERROR;
    const std::string name(charset);
    std::unique_ptr<UConverter, decltype(&ucnv_close)> from(ucnv_open(name.c_str(), &status),
                                                            &ucnv_close);
    if (U_FAILURE(status)) return std::nullopt;
    std::unique_ptr<UConverter, decltype(&ucnv_close)> to(ucnv_open("UTF-8", &status), &ucnv_close);
    if (U_FAILURE(status)) return std::nullopt;
    // The room is fixed beforehand: a result that outgrew it would set a failing status and give
    // none, not a shortened text.
    std::string out(bytes.size() * 4 + 4, '\0');
    char* target = out.data();
    const char* source = bytes.data();
    ucnv_convertEx(to.get(), from.get(), &target, out.data() + out.size(), &source,
                   bytes.data() + bytes.size(), nullptr, nullptr, nullptr, nullptr, true, true,
                   &status);
    if (U_FAILURE(status)) return std::nullopt;
    out.resize(static_cast<std::size_t>(target - out.data()));
    return out;
}

void unescapeInto(std::string& out, std::string_view value,
                  std::optional<std::string_view> commaJoin) {
    out.clear();
    // Without `commaJoin` both searched characters are the backslash, so commas are copied along
    // with the text around them.
    const char comma = commaJoin ? ',' : '\\';
    while (true) {
        const std::size_t at = findEither(value, '\\', comma);
        // A lone backslash at the end is kept; this test also makes reading value[at + 1] below
        // sound.
        if (at == std::string_view::npos || (at + 1 == value.size() && value[at] == '\\')) {
            out.append(value);
            return;
        }
        out.append(value.substr(0, at));
        if (value[at] == ',') {
            out += *commaJoin;
            value.remove_prefix(at + 1);
            continue;
        }
        const char next = value[at + 1];
        if (next == 'n' || next == 'N')
            out += '\n';
        else if (next == '\\' || next == ';' || next == ',')
            out += next;
        else
            (out += '\\') += next;
        value.remove_prefix(at + 2);
    }
}

std::size_t splitComponents(std::string_view value, std::optional<std::string_view> commaJoin,
                            std::vector<std::string>& into) {
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
        const auto end = componentEnd(value, start);
        // Strings past the returned count keep what an earlier call left there, so callers must go
        // by the count. "a;" gives two components and an empty value gives one, empty.
        if (count == into.size()) into.emplace_back();
        unescapeInto(into[count++], value.substr(start, end - start), commaJoin);
        if (end == value.size()) return count;
        start = end + 1;
    }
}

}  // namespace quendle::interchange
