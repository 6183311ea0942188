// Reads vCards property by property and maps each card onto the seven fields.
// What one card gathers is kept in buffers used again for the next card, so
// that a large file costs few allocations.
#include "interchange/formats/vcard/vcard_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>

#include "interchange/formats/vcard/vcard_lines.h"
#include "interchange/formats/vcard/vcard_properties.h"
#include "interchange/formats/vcard/vcard_values.h"
#include "interchange/text/fallback_name.h"
#include "interchange/text/parse_error.h"
#include "interchange/text/phone_field.h"
#include "interchange/text/postal_code.h"
#include "interchange/text/text_scan.h"
#include "platform/os/dos_names.h"

namespace quendle::interchange {

namespace {

using cardfile::Field;
using Property = VcardProperty;

// The longest value of a property the card holds, and of a line's name and
// parameters: longer is no contact's, and is not held.
constexpr std::size_t kHeldLimit = 1 << 20;

struct Ranked {
    int preference = 0;
    std::size_t order = 0;
    std::string value;  // decoded; still escaped for ADR
};

// Values of one repeatable property, in file order; the strings of earlier
// cards are used again.
class RankedList {
public:
    void clear() { size_ = 0; }
    std::size_t size() const { return size_; }
    Ranked& add(int preference) {
        if (size_ == items_.size()) items_.emplace_back();
        Ranked& item = items_[size_];
        item.preference = preference;
        item.order = size_++;
        return item;
    }
    // Preferred first, otherwise in file order.
    void sortByPreference() {
        std::sort(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(size_),
                  [](const Ranked& a, const Ranked& b) {
                      return a.preference != b.preference ? a.preference < b.preference
                                                          : a.order < b.order;
                  });
    }
    const Ranked& operator[](std::size_t i) const { return items_[i]; }

private:
    std::vector<Ranked> items_;
    std::size_t size_ = 0;
};

// What one card says that the fields can use, gathered up to its END.
struct CardProperties {
    std::size_t line = 0;
    bool version21 = false;
    std::string formattedName;  // FN, still escaped: most cards need only N
    bool hasName = false;
    std::string name;  // N, still escaped
    RankedList addresses;
    RankedList phones;
    RankedList notes;
    std::string uid;
    bool organisation = false;  // KIND:org, or shown as a company
    bool hasOrganisation = false;
    std::string organisationName;  // the first ORG, still escaped
    bool hasEmail = false;
    std::string email;  // the first EMAIL
    std::vector<std::string> notKept;

    void clear(std::size_t beginLine) {
        line = beginLine;
        version21 = false;
        formattedName.clear();
        hasName = false;
        addresses.clear();
        phones.clear();
        notes.clear();
        uid.clear();
        organisation = false;
        hasOrganisation = false;
        hasEmail = false;
        notKept.clear();
    }
};

class CardReader {
public:
    CardReader(ByteStream& in, const BadCard* onBadCard, VcardRun& run)
        : lines_(in), source_(in.name()), onBadCard_(onBadCard), run_(run) {}

    void readAll(const std::function<void(ImportedCard&&)>& take) {
        bool straying = false;  // in text between cards, reported once
        Line line;
        while (readLine(line, false)) {
            if (line.property == Property::Begin && equalsIgnoreCase(line.value, "VCARD")) {
                straying = false;
                readCardOrReport(line.number, take);
                continue;
            }
            if (!straying) bad(ParseError(source_, line.number, "expected BEGIN:VCARD"));
            straying = true;
        }
        run_.lines = lines_.lineNumber();
    }

private:
    // A content line as read: its value only when the card may hold it.
    struct Line {
        std::size_t number = 0;
        ContentLine content;
        Parameters parameters;
        Property property = Property::Other;
        bool held = false;
        std::string_view value;  // lasts until the next line is read
    };

    // Reads the next line; false at the end. A line without ":" is an error
    // in a card (`inCard`), else a line with no name. The value of a property
    // not held, or not looked at again, is passed over unread.
    bool readLine(Line& line, bool inCard) {
        if (!lines_.next(line.number)) return false;
        std::string_view whole;
        if (lines_.peekWhole(whole)) {
            // The common case: the line is at hand whole, unfolded.
            if (splitContentLine(whole, line.content)) {
                line.parameters = readParameters(line.content.parameters);
                if (!(line.parameters.quotedPrintable && whole.ends_with('='))) {
                    lines_.takeWhole();
                    classify(line);
                    line.value = line.held ? line.content.value : std::string_view{};
                    if (line.value.size() > kHeldLimit) tooLong(line);
                    return true;
                }
            }
        }
        if (!lines_.readHead(head_, kHeldLimit) || !splitHead(line.content)) {
            // A binary file is told as such rather than as a stray line.
            requireUtf8(std::string_view(head_).substr(0, 4096), source_, line.number);
            if (inCard) {
                throw ParseError(source_, line.number, "a line without \":\" in a vCard");
            }
            line.content = {};
            line.property = Property::Other;
            line.held = false;
            return true;
        }
        line.parameters = readParameters(line.content.parameters);
        classify(line);
        if (!line.held) {
            lines_.skipValue(line.parameters.quotedPrintable);
            line.value = {};
            return true;
        }
        if (!lines_.readValue(raw_, kHeldLimit, line.parameters.quotedPrintable)) tooLong(line);
        line.value = raw_;
        return true;
    }

    [[noreturn]] void tooLong(const Line& line) const {
        throw ParseError(
            source_, line.number,
            "a " + platform::toUpperAscii(line.content.name) + " value longer than 1 MiB");
    }

    void classify(Line& line) const {
        line.property = vcardPropertyNamed(line.content.name);
        // Only the first of a property that names a card is looked at.
        line.held = isHeld(line.property) && !seen(line.property);
    }

    bool seen(Property property) const {
        return (property == Property::Organisation && card_.hasOrganisation) ||
               (property == Property::Email && card_.hasEmail);
    }

    // Splits the head read into `content`, its value left empty.
    bool splitHead(ContentLine& content) {
        head_ += ':';
        return splitContentLine(head_, content);
    }

    void bad(const ParseError& error) {
        if (onBadCard_ == nullptr) throw error;
        (*onBadCard_)(error);
    }

    void readCardOrReport(std::size_t beginLine, const std::function<void(ImportedCard&&)>& take) {
        try {
            readCard(beginLine);
        } catch (const ParseError& error) {
            if (onBadCard_ == nullptr || error.problem() == kNotText) throw;
            (*onBadCard_)(error);
            skipCard(1);
            return;
        }
        take(mapCard());
    }

    void readCard(std::size_t beginLine) {
        card_.clear(beginLine);
        lines_.keepFoldBlank(false);
        Line line;
        while (true) {
            if (!readLine(line, true)) {
                run_.endedInCard = true;
                throw ParseError(source_, beginLine, "vCard without END:VCARD");
            }
            const auto role = vcardPropertyRow(line.property).role;
            if (!line.held) {
                if (line.property == Property::Other || role == PropertyRole::Consulted) {
                    card_.notKept.push_back(platform::toUpperAscii(line.content.name));
                }
                continue;
            }
            if (line.property == Property::End) {
                if (!equalsIgnoreCase(line.value, "VCARD")) {
                    throw ParseError(source_, line.number, "expected END:VCARD");
                }
                return;
            }
            if (line.property == Property::Begin) {
                // A card inside a card (2.1's AGENT) has no field of its own.
                card_.notKept.push_back(platform::toUpperAscii(line.content.name));
                if (!skipCard(1)) {
                    throw ParseError(source_, line.number, "vCard without END:VCARD");
                }
                continue;
            }
            readProperty(line);
        }
    }

    // Passes over the lines of cards begun `depth` deep up to their END;
    // false when the text ends first.
    bool skipCard(int depth) {
        Line line;
        while (depth > 0) {
            if (!readLine(line, false)) {
                run_.endedInCard = true;
                return false;
            }
            if (line.property == Property::Begin) ++depth;
            if (line.property == Property::End) --depth;
        }
        return true;
    }

    // The value read as UTF-8, its transfer encoding and character set undone.
    std::string_view decodedValue(std::string_view value, const Parameters& parameters,
                                  std::size_t number) {
        if (parameters.quotedPrintable) {
            decoded_ = decodeQuotedPrintable(value);
            value = decoded_;
        }
        if (!parameters.charset.empty() && !equalsIgnoreCase(parameters.charset, "UTF-8")) {
            auto converted = convertToUtf8(value, parameters.charset);
            if (!converted) {
                throw ParseError(source_, number,
                                 "unknown character set " + std::string(parameters.charset));
            }
            decoded_ = std::move(*converted);
            value = decoded_;
        }
        requireUtf8(value, source_, number);
        return value;
    }

    void readProperty(const Line& line) {
        const Property property = line.property;
        const std::string_view name = line.content.name;
        const Parameters& parameters = line.parameters;
        const std::size_t number = line.number;
        if (property == Property::Version) {
            card_.version21 = line.value == "2.1";
            lines_.keepFoldBlank(card_.version21);
            return;
        }
        std::string_view value;
        if (vcardPropertyRow(property).role == PropertyRole::Consulted) {
            // What only names a card is not kept when it is not text.
            try {
                value = decodedValue(line.value, parameters, number);
            } catch (const ParseError&) {
                card_.notKept.push_back(platform::toUpperAscii(name));
                return;
            }
        } else {
            value = decodedValue(line.value, parameters, number);
        }
        switch (property) {
            case Property::FormattedName:
                card_.formattedName.assign(value);
                break;
            case Property::Name:
                if (card_.hasName) {
                    card_.notKept.push_back("N");
                } else {
                    card_.hasName = true;
                    card_.name.assign(value);
                }
                break;
            case Property::Address:
                card_.addresses.add(parameters.preference).value.assign(value);
                break;
            case Property::Phone: {
                std::string& phone = card_.phones.add(parameters.preference).value;
                unescapeInto(phone, value);
                if (parameters.uriValue && phone.size() >= 4 &&
                    equalsIgnoreCase(std::string_view(phone).substr(0, 4), "tel:")) {
                    phone.erase(0, 4);
                    // The URI's parameters (";ext=102") are no part of the
                    // number: not kept.
                    if (const auto at = phone.find(';'); at != std::string::npos) {
                        phone.erase(at);
                        card_.notKept.push_back("TEL");
                    }
                }
                break;
            }
            case Property::Note:
                unescapeInto(card_.notes.add(0).value, value);
                break;
            case Property::Uid:
                unescapeInto(card_.uid, value);
                break;
            case Property::Kind:
            case Property::ShowAs:
                if (equalsIgnoreCase(value, property == Property::Kind ? "org" : "COMPANY")) {
                    card_.organisation = true;
                }
                card_.notKept.push_back(platform::toUpperAscii(name));
                break;
            case Property::Organisation:
                card_.organisationName.assign(value);
                card_.hasOrganisation = true;
                card_.notKept.push_back("ORG");
                break;
            case Property::Email:
                unescapeInto(card_.email, value);
                card_.hasEmail = true;
                card_.notKept.push_back("EMAIL");
                break;
            default:
                break;
        }
    }

    std::optional<std::string_view> commaJoin(std::string_view join) const {
        if (card_.version21) return std::nullopt;
        return join;
    }

    // The name as "Family, Given Middle" from N, else FN.
    const std::string& nameOf() {
        if (!card_.hasName) return formattedName();
        const std::size_t count = splitComponents(card_.name, commaJoin(" "), parts_);
        for (std::size_t i = count; i < 5; ++i) resetPart(i);
        // Family; given; additional; prefix; suffix.
        joinPresent(given_, parts_[1], parts_[2], " ");
        joinPresent(text_, parts_[0], given_, ", ");
        if (isBlank(text_)) return formattedName();
        if (!isBlank(parts_[3]) || !isBlank(parts_[4]) || count > 5) card_.notKept.push_back("N");
        return text_;
    }

    // The organisation's name (the first component of ORG), as it stands.
    const std::string& organisationName() {
        text_.clear();
        if (card_.hasOrganisation && splitComponents(card_.organisationName, {}, parts_) > 0) {
            text_ = parts_[0];
        }
        return text_;
    }

    // The card's name as its source gives it: an organisation's own, else a
    // person's from N, else FN.
    std::string chosenName() {
        if (card_.organisation && !isBlank(organisationName())) {
            keptAfterAll("ORG");
            return text_;
        }
        if (card_.organisation && !isBlank(formattedName())) return text_;
        return nameOf();
    }

    // A card with no name is named from its organisation, else its mail
    // address, else its number, and says so.
    void nameFromTheRest(ImportedCard& out) {
        const std::string organisation = organisationName();
        card_.phones.sortByPreference();
        const std::string_view number =
            card_.phones.size() > 0 ? std::string_view(card_.phones[0].value) : "";
        switch (nameFromOthers(out, organisation, card_.hasEmail ? card_.email : "", number)) {
            case NameSource::Organisation:
                keptAfterAll("ORG");
                break;
            case NameSource::Email:
                keptAfterAll("EMAIL");
                break;
            default:
                break;
        }
    }

    // A property counted as not kept that gave the card its name after all.
    void keptAfterAll(std::string_view name) {
        const auto it = std::find(card_.notKept.begin(), card_.notKept.end(), name);
        if (it != card_.notKept.end()) card_.notKept.erase(it);
    }

    const std::string& formattedName() {
        unescapeInto(text_, card_.formattedName);
        return text_;
    }

    void resetPart(std::size_t i) {
        if (i == parts_.size()) parts_.emplace_back();
        parts_[i].clear();
    }

    void setField(ImportedCard& out, Field f, std::string_view text) {
        if (setFieldText(out.record, f, text, out.counts)) out.shortened.push_back(f);
    }

    ImportedCard mapCard() {
        ImportedCard out;
        out.line = card_.line;
        out.uid = card_.uid;
        setField(out, Field::Name, chosenName());
        nameFromTheRest(out);

        card_.addresses.sortByPreference();
        if (card_.addresses.size() > 0) {
            const std::size_t count =
                splitComponents(card_.addresses[0].value, commaJoin(", "), parts_);
            for (std::size_t i = count; i < 7; ++i) resetPart(i);
            // Post office box; extended address; street; locality; region; code; country.
            joinPresent(text_, parts_[2], parts_[1], ", ");
            setField(out, Field::Address, text_);
            setField(out, Field::City, parts_[3]);
            setField(out, Field::State, parts_[4]);
            const bool codeKept = keepPostalCode(out, parts_[5]);
            if (!isBlank(parts_[0]) || !codeKept || !isBlank(parts_[6]) || count > 7) {
                card_.notKept.push_back("ADR");
            }
            for (std::size_t i = 1; i < card_.addresses.size(); ++i) card_.notKept.push_back("ADR");
        }

        card_.phones.sortByPreference();
        for (std::size_t i = 0; i < card_.phones.size(); ++i) {
            if (i < 2)
                setPhoneText(out, i == 0 ? Field::Phone1 : Field::Phone2, card_.phones[i].value);
            else
                card_.notKept.push_back("TEL");
        }

        for (std::size_t i = 0; i < card_.notes.size(); ++i) {
            if (i == 0)
                setField(out, Field::Note, card_.notes[i].value);
            else
                card_.notKept.push_back("NOTE");
        }
        out.counts.propertiesNotKept = static_cast<std::int64_t>(card_.notKept.size());
        // Copied, in one allocation: the reader's list keeps its room for the next card.
        out.notKept = card_.notKept;
        return out;
    }

    ContentLines lines_;
    std::string_view source_;
    const BadCard* onBadCard_;
    VcardRun& run_;
    std::string head_;
    std::string raw_;
    CardProperties card_;
    std::string decoded_;
    std::vector<std::string> parts_;
    std::string given_;
    std::string text_;
};

}  // namespace

void readVcardRun(ByteStream& in, const std::function<void(ImportedCard&&)>& take,
                  const BadCard* onBadCard, VcardRun& run) {
    CardReader(in, onBadCard, run).readAll(take);
}

}  // namespace quendle::interchange
