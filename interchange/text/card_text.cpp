/*
 * Converts field text between UTF-8 and the CP437 bytes of a card record. Incoming text enters at
 * setFieldText, which settles the line breaks of an address, passes through toCp437 and ends in
 * setFieldBytes, which guards the name and notes a cut; fieldText is the way back. Losses are
 * added to the caller's MappingCounts as they happen. The byte table and the ICU normalizer are
 * made on first use and shared from then on.
 */
#include "interchange/text/card_text.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <memory>

#include "interchange/text/text_scan.h"
#include "platform/screen/cp437.h"
#include "platform/screen/transliteration.h"

namespace quendle::interchange {

namespace {

using cardfile::CardRecord;
using cardfile::Field;

// The CP437 byte for each character of the Basic Multilingual Plane, 0 for none.
const std::array<std::uint8_t, 0x10000>& cp437Bytes() {
    // The table takes 64 KB, so it is built on the heap, once, at the first call. Counting down
    // lets a lower byte overwrite a higher one that shows the same character; 255 is set by hand
    // because the loop starts at 254.
    static const auto table = [] {
        auto t = std::make_unique<std::array<std::uint8_t, 0x10000>>();
        t->fill(0);
        // The first byte that shows a character is the one it is stored as.
        for (int byte = 254; byte >= 1; --byte) {
            (*t)[platform::cp437ToUnicode(static_cast<std::uint8_t>(byte))] =
                static_cast<std::uint8_t>(byte);
        }
        (*t)[0xA0] = 255;  // the no-break space
        return t;
    }();
    return *table;
}

// The table's form, "?" for a character that has none.
std::string_view nearestAscii(char32_t c) {
    const std::string_view form = platform::asciiFormOf(c);
    return form.empty() ? "?" : form;
}

bool isLineBreak(char32_t c) {
    return c == 0x0A || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Line feed, carriage return and 0x85 fall in these ranges too, so toCp437 has to ask isLineBreak
// first, or they would count as replaced.
bool isControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// Decomposed accents ("e" and a combining acute) are composed first, so they
// find their CP437 letter.
// Readers on several threads share the one instance, made once.
std::string composed(std::string_view utf8) {
    static const icu::Normalizer2* const nfc = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* instance = icu::Normalizer2::getNFCInstance(status);
        return U_FAILURE(status) ? nullptr : instance;
    }();
    UErrorCode status = U_ZERO_ERROR;
    // Without a normalizer the text goes on as it came, and a combining accent is then treated as
    // a character of its own.
    if (nfc == nullptr || nfc->isNormalizedUTF8(utf8, status)) return std::string(utf8);
    std::string out;
    icu::StringByteSink<std::string> sink(&out);
    // ICU calls do nothing when handed a failed status, so one left by the check must be cleared.
    status = U_ZERO_ERROR;
    nfc->normalizeUTF8(0, utf8, sink, nullptr, status);
    return U_SUCCESS(status) ? out : std::string(utf8);
}

// The lines of an address on one line, joined by ", ".
std::string addressLines(std::string_view text) {
    // A CR LF pair counts once: "1 High St", CR, LF, "York" gives "1 High St, York".
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += ", ";
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

// A new count has to be added here by hand, while the defaulted comparison picks it up by itself.
MappingCounts& MappingCounts::operator+=(const MappingCounts& other) {
    shortenedFields += other.shortenedFields;
    replacedCharacters += other.replacedCharacters;
    propertiesNotKept += other.propertiesNotKept;
    phonesTooLong += other.phonesTooLong;
    namesGiven += other.namesGiven;
    return *this;
}

std::string toCp437(std::string_view utf8, MappingCounts& counts) {
    if (allPrintableAscii(utf8)) return std::string(utf8);
    const std::string text = composed(utf8);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int64_t>(text.size());
    const auto& table = cp437Bytes();
    std::string out;
    out.reserve(text.size());
    std::int64_t i = 0;
    while (i < length) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        // U8_NEXT has moved i past the character and gives a negative value for ill-formed bytes.
        if (c < 0) {
            out += '?';
            ++counts.replacedCharacters;
        } else if (isLineBreak(static_cast<char32_t>(c))) {
            // A CR LF pair is one line break.
            if (c == 0x0D && i < length && bytes[i] == 0x0A) ++i;
            out += ' ';
        } else if (isControl(static_cast<char32_t>(c))) {
            out += ' ';
            ++counts.replacedCharacters;
        } else if (c < 0x10000 && table[static_cast<std::size_t>(c)] != 0) {
            out += static_cast<char>(table[static_cast<std::size_t>(c)]);
        } else {
            // "€" gives the three bytes "EUR" but counts as one replaced character; the field's
            // width is checked later, on the converted text.
            out += nearestAscii(static_cast<char32_t>(c));
            ++counts.replacedCharacters;
        }
    }
    return out;
}

bool setFieldText(cardfile::CardRecord& record, Field f, std::string_view utf8,
                  MappingCounts& counts) {
    // Plain ASCII, by far the most text, is stored as it stands.
    if (allPrintableAscii(utf8)) return setFieldBytes(record, f, utf8, counts);
    // The breaks must become ", " before toCp437 sees them, since it would turn them into blanks.
    if (f == Field::Address && findAny(utf8, "\r\n") != std::string_view::npos) {
        return setFieldBytes(record, f, toCp437(addressLines(utf8), counts), counts);
    }
    return setFieldBytes(record, f, toCp437(utf8, counts), counts);
}

bool setFieldBytes(cardfile::CardRecord& record, Field f, std::string_view cp437,
                   MappingCounts& counts) {
    if (f == Field::Name) {
        // For an all-blank name the search gives npos, which min turns into the full length,
        // leaving an empty name.
        cp437.remove_prefix(std::min(cp437.find_first_not_of(' '), cp437.size()));
        if (!cp437.empty() && cp437.front() == '~') {
            ++counts.replacedCharacters;
            std::string text(cp437);
            text.front() = '-';
            // The second pass finds "-" in front and goes no deeper: "~Bob" is stored as "-Bob".
            return setFieldBytes(record, f, text, counts);
        }
    }
    const bool cut = cardfile::trimTrailingSpaces(cp437).size() > cardfile::widthOf(f);
    if (cut) ++counts.shortenedFields;
    record.setField(f, cp437);
    return cut;
}

std::string fieldText(const cardfile::CardRecord& record, Field f) {
    auto bytes = cardfile::trimTrailingSpaces(record.field(f));
    return allPrintableAscii(bytes) ? std::string(bytes) : platform::cp437TextToUtf8(bytes);
}

std::optional<PersonName> personNameOf(std::string_view name) {
    // "Smith, Ann, Dr" gives "Smith" and "Ann, Dr". Both parts are views into `name`, whose text
    // must outlive them.
    const auto comma = name.find(", ");
    if (comma == std::string_view::npos || comma == 0) return std::nullopt;
    return PersonName{name.substr(0, comma), name.substr(comma + 2)};
}

CardRecord withNameUnblanked(const CardRecord& record) {
    CardRecord out = record;
    const auto name = record.field(Field::Name);
    const auto first = name.find_first_not_of(' ');
    if (first != 0 && first != std::string_view::npos)
        out.setField(Field::Name, name.substr(first));
    return out;
}

// A name that merely begins with blanks can also make a card pass for empty, so the whole name
// field is looked at. A record of nothing but blanks does not count as nameless.
bool isNameless(const CardRecord& record) {
    return record.kind() == cardfile::RecordKind::Empty &&
           record.bytes().find_first_not_of(' ') != std::string_view::npos &&
           isBlank(record.field(Field::Name));
}

}  // namespace quendle::interchange
