// Reads vCards property by property and maps each card onto the seven fields.
// What one card gathers is kept in buffers used again for the next card, so
// that a large file costs few allocations.
#include <algorithm>
#include <array>
#include <cstdint>

#include "interchange/text/parse_error.h"
#include "interchange/text/text_scan.h"
#include "interchange/formats/vcard/vcard.h"
#include "interchange/formats/vcard/vcard_lines.h"
#include "interchange/formats/vcard/vcard_values.h"
#include "platform/os/dos_names.h"
#include "interchange/text/phone_field.h"
#include "interchange/text/postal_code.h"

namespace quendle::interchange {

namespace {

using cardfile::Field;

enum class Property {
    Begin,
    End,
    Version,
    FormattedName,
    Name,
    Address,
    Phone,
    Note,
    Uid,
    Frame,
    Other
};

// A name of up to seven bytes as one number: its bytes with the lower-case
// bit cleared, and its length in the top byte. Two names made only of
// letters give the same number exactly when they are equal in any case.
constexpr std::uint64_t caselessKey(std::string_view name) {
    std::uint64_t key = static_cast<std::uint64_t>(name.size()) << 56;
    for (std::size_t i = 0; i < name.size(); ++i) {
        key |= static_cast<std::uint64_t>(static_cast<unsigned char>(name[i]) & 0xDF) << (8 * i);
    }
    return key;
}

// The property a name stands for, in any case. Every line of every card
// comes here, so the name is looked up as one number.
Property propertyNamed(std::string_view name) {
    if (name.size() > 7) return Property::Other;
    switch (caselessKey(name)) {
        case caselessKey("BEGIN"):
            return Property::Begin;
        case caselessKey("END"):
            return Property::End;
        case caselessKey("VERSION"):
            return Property::Version;
        case caselessKey("FN"):
            return Property::FormattedName;
        case caselessKey("N"):
            return Property::Name;
        case caselessKey("ADR"):
            return Property::Address;
        case caselessKey("TEL"):
            return Property::Phone;
        case caselessKey("NOTE"):
            return Property::Note;
        case caselessKey("UID"):
            return Property::Uid;
        // The card's frame, which no field needs to hold.
        case caselessKey("PRODID"):
        case caselessKey("REV"):
            return Property::Frame;
        default:
            return Property::Other;
    }
}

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
        notKept.clear();
    }
};

class CardReader {
public:
    CardReader(std::string_view text, std::string_view source) : lines_(text), source_(source) {}

    void readAll(const std::function<void(ImportedCard&&)>& take) {
        std::string_view line;
        std::size_t number = 0;
        while (lines_.next(line, number)) {
            if (isBlank(line)) continue;
            ContentLine content;
            if (!splitContentLine(line, content) ||
                propertyNamed(content.name) != Property::Begin ||
                !equalsIgnoreCase(content.value, "VCARD")) {
                // A binary file is told as such rather than as a stray line.
                requireUtf8(line, source_, number);
                throw ParseError(source_, number, "expected BEGIN:VCARD");
            }
            readCard(number);
            take(mapCard());
        }
    }

private:
    void readCard(std::size_t beginLine) {
        card_.clear(beginLine);
        lines_.keepFoldBlank(false);
        std::string_view line;
        std::size_t number = 0;
        while (true) {
            if (!lines_.next(line, number)) {
                throw ParseError(source_, beginLine, "vCard without END:VCARD");
            }
            if (isBlank(line)) continue;
            ContentLine content;
            if (!splitContentLine(line, content)) {
                throw ParseError(source_, number, "a line without \":\" in a vCard");
            }
            const Property property = propertyNamed(content.name);
            if (property == Property::End) {
                if (!equalsIgnoreCase(content.value, "VCARD")) {
                    throw ParseError(source_, number, "expected END:VCARD");
                }
                return;
            }
            if (property == Property::Begin) {
                // A card inside a card (2.1's AGENT) has no field of its own.
                card_.notKept.push_back(platform::toUpperAscii(content.name));
                skipNestedCard(number);
                continue;
            }
            readProperty(property, content, number);
        }
    }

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
            const Property property = propertyNamed(content.name);
            if (property == Property::Begin) ++depth;
            if (property == Property::End) --depth;
        }
    }

    // The value as UTF-8, its transfer encoding and character set undone;
    // in `owned` when it had to be changed, else the line's own bytes.
    std::string_view decodedValue(const ContentLine& content, const Parameters& parameters,
                                  std::size_t number, std::string& owned) {
        std::string_view value = content.value;
        if (parameters.quotedPrintable) {
            owned.assign(value);
            while (!owned.empty() && owned.back() == '=') {  // a soft line break
                owned.pop_back();
                if (!lines_.joinNext(owned)) break;
            }
            owned = decodeQuotedPrintable(owned);
            value = owned;
        }
        if (!parameters.charset.empty() && !equalsIgnoreCase(parameters.charset, "UTF-8")) {
            auto converted = convertToUtf8(value, parameters.charset);
            if (!converted) {
                throw ParseError(source_, number,
                                 "unknown character set " + std::string(parameters.charset));
            }
            owned = std::move(*converted);
            value = owned;
        }
        requireUtf8(value, source_, number);
        return value;
    }

    void readProperty(Property property, const ContentLine& content, std::size_t number) {
        const Parameters parameters = readParameters(content.parameters);
        if (property == Property::Version) {
            card_.version21 = content.value == "2.1";
            lines_.keepFoldBlank(card_.version21);
            return;
        }
        if (property == Property::Frame || property == Property::Other) {
            // Checked all the same: bad text is bad input wherever it stands.
            if (parameters.charset.empty()) requireUtf8(content.value, source_, number);
            if (property == Property::Other)
                card_.notKept.push_back(platform::toUpperAscii(content.name));
            return;
        }
        const std::string_view value = decodedValue(content, parameters, number, decoded_);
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
            default:
                unescapeInto(card_.uid, value);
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
        setField(out, Field::Name, nameOf());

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
        out.notKept = card_.notKept;
        return out;
    }

    ContentLines lines_;
    std::string_view source_;
    CardProperties card_;
    std::string decoded_;
    std::vector<std::string> parts_;
    std::string given_;
    std::string text_;
};

}  // namespace

void forEachVcard(std::string_view text, std::string_view sourceName,
                  const std::function<void(ImportedCard&&)>& take) {
    CardReader(withoutByteOrderMark(text), sourceName).readAll(take);
}

std::vector<ImportedCard> readVcards(std::string_view text, std::string_view sourceName) {
    std::vector<ImportedCard> cards;
    forEachVcard(text, sourceName, [&](ImportedCard&& card) { cards.push_back(std::move(card)); });
    return cards;
}

}  // namespace quendle::interchange
