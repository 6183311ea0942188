// Reads vCards property by property and maps each card onto the seven fields.
#include <algorithm>

#include "interchange/parse_error.h"
#include "interchange/vcard.h"
#include "interchange/vcard_lines.h"
#include "interchange/vcard_values.h"

namespace quendle::interchange {

namespace {

using cardfile::Field;

// One of several ADR or TEL values; the lower preference is mapped first.
struct Ranked {
    int preference;
    std::string value;  // decoded, still escaped for ADR
};

// What one card says that the fields can use, gathered up to its END.
struct CardProperties {
    std::size_t line = 0;
    bool version21 = false;
    std::string formattedName;
    // Stays escaped until nameOf splits it, since an unescaped "\;" would look like a separator.
    // Being optional, it also tells a repeated N from the first.
    std::optional<std::string> name;  // N, still escaped
    std::vector<Ranked> addresses;
    std::vector<Ranked> phones;
    std::vector<std::string> notes;
    std::string uid;
    std::vector<std::string> notKept;
};

// Properties of the card's frame, or that the fields hold in another form.
bool isFrame(std::string_view name) {
    for (std::string_view frame : {"VERSION", "PRODID", "REV", "FN", "UID"}) {
        if (equalsIgnoreCase(name, frame)) return true;
    }
    return false;
}

// Changes ASCII letters only, so that "tel" and "TEL" are listed under one name.
std::string upperName(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

bool isBlank(std::string_view text) {
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

// When both are blank the result is `second` as it stands, perhaps blanks rather than empty, so
// callers test it with isBlank.
std::string joinPresent(std::string_view first, std::string_view second, std::string_view between) {
    if (isBlank(first)) return std::string(second);
    if (isBlank(second)) return std::string(first);
    return std::string(first) + std::string(between) + std::string(second);
}

// Walks the text once. All methods draw from the one `lines_`, each going on where the last
// stopped: readAll finds a BEGIN, readCard consumes up to the matching END, and mapCard then turns
// what was gathered into fields.
class CardReader {
public:
    CardReader(std::string_view text, std::string_view source) : lines_(text), source_(source) {}

    // Hands over each card as soon as its END is read, so the cards before a bad one have already
    // reached `take` when the error is thrown.
    void readAll(const std::function<void(ImportedCard&&)>& take) {
        std::string_view line;
        std::size_t number = 0;
        while (lines_.next(line, number)) {
            if (isBlank(line)) continue;
            ContentLine content;
            if (!splitContentLine(line, content) || !equalsIgnoreCase(content.name, "BEGIN") ||
                !equalsIgnoreCase(content.value, "VCARD")) {
                throw ParseError(source_, number, "expected BEGIN:VCARD");
            }
            take(readCard(number));
        }
    }

private:
    ImportedCard readCard(std::size_t beginLine) {
        CardProperties card;
        card.line = beginLine;
        // The setting lives in `lines_` and outlasts a card, so one left by a 2.1 card is undone
        // here until this card's own VERSION is read.
        lines_.keepFoldBlank(false);
        std::string_view line;
        std::size_t number = 0;
        while (true) {
            if (!lines_.next(line, number)) {
                // Names the line of BEGIN, as the end of the text would not show which card was
                // left open.
                throw ParseError(source_, beginLine, "vCard without END:VCARD");
            }
            if (isBlank(line)) continue;
            ContentLine content;
            if (!splitContentLine(line, content)) {
                throw ParseError(source_, number, "a line without \":\" in a vCard");
            }
            if (equalsIgnoreCase(content.name, "END")) {
                if (!equalsIgnoreCase(content.value, "VCARD")) {
                    throw ParseError(source_, number, "expected END:VCARD");
                }
                // Mapping waits for END because preferences and the version can only be settled
                // once the whole card has been seen.
                return mapCard(card);
            }
            if (equalsIgnoreCase(content.name, "BEGIN")) {
                // A card inside a card (2.1's AGENT) has no field of its own.
                skipNestedCard(number);
                card.notKept.push_back(upperName(content.name));
                continue;
            }
            readProperty(content, number, card);
        }
    }

    // Starts at depth 1 for the BEGIN its caller has read. A further BEGIN inside takes it to 2,
    // and two ENDs bring it back to 0. Lines that do not split are passed over here, where
    // readCard would throw.
    void skipNestedCard(std::size_t beginLine) {
        int depth = 1;
        std::string_view line;
        std::size_t number = 0;
        while (depth > 0) {
            if (!lines_.next(line, number)) {
                throw ParseError(source_, beginLine, "vCard without END:VCARD");
            }
            ContentLine content;
            if (!splitContentLine(line, content)) continue;
            if (equalsIgnoreCase(content.name, "BEGIN")) ++depth;
            if (equalsIgnoreCase(content.name, "END")) --depth;
        }
    }

    // The value as UTF-8, its transfer encoding and character set undone.
    std::string decodedValue(const ContentLine& content, const Parameters& parameters,
                             std::size_t number) {
        // A copy, because joined lines are appended to it and decoding replaces it.
        std::string value(content.value);
        if (parameters.quotedPrintable) {
            // "Main=" followed by a line "Street" becomes "MainStreet". It loops because the
            // joined line may end in "=" as well.
            while (!value.empty() && value.back() == '=') {  // a soft line break
                value.pop_back();
                if (!lines_.joinNext(value)) break;
            }
            value = decodeQuotedPrintable(value);
        }
        // Comes after the quoted-printable step, which yields bytes of the named set: "=E9" in
        // ISO-8859-1 is first the byte E9, then the UTF-8 bytes C3 A9. Without a CHARSET the bytes
        // are taken for UTF-8.
        if (!parameters.charset.empty() && !equalsIgnoreCase(parameters.charset, "UTF-8")) {
            auto converted = convertToUtf8(value, parameters.charset);
            if (!converted) {
                throw ParseError(source_, number,
                                 "unknown character set " + std::string(parameters.charset));
            }
            value = std::move(*converted);
        }
        // Checked last, so that bytes brought in by decoding are covered too.
        requireUtf8(value, source_, number);
        return value;
    }

    void readProperty(const ContentLine& content, std::size_t number, CardProperties& card) {
        const auto name = content.name;
        const Parameters parameters = readParameters(content.parameters);
        if (equalsIgnoreCase(name, "VERSION")) {
            // Affects the folding of lines read from here on, while the comma rule is applied only
            // in mapCard and so holds for properties above VERSION too.
            card.version21 = content.value == "2.1";
            lines_.keepFoldBlank(card.version21);
            return;
        }
        const bool wanted = equalsIgnoreCase(name, "FN") || equalsIgnoreCase(name, "N") ||
                            equalsIgnoreCase(name, "ADR") || equalsIgnoreCase(name, "TEL") ||
                            equalsIgnoreCase(name, "NOTE") || equalsIgnoreCase(name, "UID");
        if (!wanted) {
            // Checked all the same: bad text is bad input wherever it stands.
            if (parameters.charset.empty()) requireUtf8(content.value, source_, number);
            // PRODID and REV are dropped without being reported; other unmapped properties are
            // listed by name.
            if (!isFrame(name)) card.notKept.push_back(upperName(name));
            return;
        }
        std::string value = decodedValue(content, parameters, number);
        if (equalsIgnoreCase(name, "FN")) {
            // A later FN replaces an earlier one, whereas for N the first stays and the others are
            // listed as not kept.
            card.formattedName = unescapeText(value);
        } else if (equalsIgnoreCase(name, "N")) {
            if (card.name)
                card.notKept.push_back("N");
            else
                card.name = std::move(value);
        } else if (equalsIgnoreCase(name, "ADR")) {
            // Still escaped, for mapCard to split at the unescaped ";".
            card.addresses.push_back({parameters.preference, std::move(value)});
        } else if (equalsIgnoreCase(name, "TEL")) {
            std::string phone = unescapeText(value);
            // A phone may be written as a URI: "tel:+1-555-0100" is kept as "+1-555-0100".
            if (phone.size() >= 4 &&
                equalsIgnoreCase(std::string_view(phone).substr(0, 4), "tel:")) {
                phone.erase(0, 4);
            }
            card.phones.push_back({parameters.preference, std::move(phone)});
        } else if (equalsIgnoreCase(name, "NOTE")) {
            card.notes.push_back(unescapeText(value));
        } else {
            card.uid = unescapeText(value);
        }
    }

    // In 2.1 a comma is ordinary text, so "Ann,Marie" stays as it is; in later versions it
    // separates values, and a join of " " gives "Ann Marie".
    std::optional<std::string_view> commaJoin(const CardProperties& card, std::string_view join) {
        if (card.version21) return std::nullopt;
        return join;
    }

    std::string nameOf(CardProperties& card) {
        // FN stands in when N is missing, and below when N has neither family nor given names.
        if (!card.name) return card.formattedName;
        auto parts = splitComponents(*card.name, commaJoin(card, " "));
        // Makes parts[0] to parts[4] valid for a short N, yet keeps surplus components so that
        // they can be reported below.
        parts.resize(std::max<std::size_t>(parts.size(), 5));
        // Family; given; additional; prefix; suffix.
        const std::string given = joinPresent(parts[1], parts[2], " ");
        // "Doe;Ann;Marie" becomes "Doe, Ann Marie".
        const std::string name = joinPresent(parts[0], given, ", ");
        if (isBlank(name)) return card.formattedName;
        if (!isBlank(parts[3]) || !isBlank(parts[4]) || parts.size() > 5)
            card.notKept.push_back("N");
        return name;
    }

    void setField(ImportedCard& out, Field f, const std::string& text) {
        // A true result marks the field as shortened in the card handed out.
        if (setFieldText(out.record, f, text, out.counts)) out.shortened.push_back(f);
    }

    ImportedCard mapCard(CardProperties& card) {
        ImportedCard out;
        out.line = card.line;
        out.uid = std::move(card.uid);
        setField(out, Field::Name, nameOf(card));

        auto byPreference = [](const Ranked& a, const Ranked& b) {
            return a.preference < b.preference;
        };
        // Stable, so that addresses of equal preference keep the order they have in the card.
        std::stable_sort(card.addresses.begin(), card.addresses.end(), byPreference);
        if (!card.addresses.empty()) {
            auto parts = splitComponents(card.addresses.front().value, commaJoin(card, ", "));
            // At least seven, so that the indexes below are valid. A street "12 Main St" with the
            // extended address "Apt 4" gives "12 Main St, Apt 4".
            parts.resize(std::max<std::size_t>(parts.size(), 7));
            // Post office box; extended address; street; locality; region; code; country.
            setField(out, Field::Address, joinPresent(parts[2], parts[1], ", "));
            setField(out, Field::City, parts[3]);
            setField(out, Field::State, parts[4]);
            if (!isBlank(parts[0]) || !isBlank(parts[5]) || !isBlank(parts[6]) ||
                parts.size() > 7) {
                card.notKept.push_back("ADR");
            }
            // Once for each further address: three addresses list ADR twice, and once more if the
            // first lost a part.
            for (std::size_t i = 1; i < card.addresses.size(); ++i) card.notKept.push_back("ADR");
        }

        std::stable_sort(card.phones.begin(), card.phones.end(), byPreference);
        // Empty numbers are not skipped: the writer puts an empty TEL before a lone second phone,
        // which thus returns to Phone2.
        for (std::size_t i = 0; i < card.phones.size(); ++i) {
            if (i < 2)
                setField(out, i == 0 ? Field::Phone1 : Field::Phone2, card.phones[i].value);
            else
                card.notKept.push_back("TEL");
        }

        for (std::size_t i = 0; i < card.notes.size(); ++i) {
            if (i == 0)
                setField(out, Field::Note, card.notes[i]);
            else
                card.notKept.push_back("NOTE");
        }
        // Taken after the last step that can add a name, and before the list is moved away.
        out.counts.propertiesNotKept = static_cast<std::int64_t>(card.notKept.size());
        out.notKept = std::move(card.notKept);
        return out;
    }

    ContentLines lines_;
    // A view, like the text itself: the caller's strings must outlive the reader.
    std::string_view source_;
};

// Left in place, the mark would become part of the first line, which would then not match BEGIN.
std::string_view withoutByteOrderMark(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return text;
}

}  // namespace

void forEachVcard(std::string_view text, std::string_view sourceName,
                  const std::function<void(ImportedCard&&)>& take) {
    CardReader(withoutByteOrderMark(text), sourceName).readAll(take);
}

std::vector<ImportedCard> readVcards(std::string_view text, std::string_view sourceName) {
    std::vector<ImportedCard> cards;
    // The cards gathered so far are lost if a later one throws; forEachVcard lets a caller keep
    // them.
    forEachVcard(text, sourceName, [&](ImportedCard&& card) { cards.push_back(std::move(card)); });
    return cards;
}

}  // namespace quendle::interchange
