#include "interchange/formats/vcard/vcard_update.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "interchange/formats/vcard/vcard.h"
#include "interchange/formats/vcard/vcard_lines.h"
#include "interchange/formats/vcard/vcard_properties.h"
#include "interchange/formats/vcard/vcard_values.h"
#include "interchange/text/byte_stream.h"
#include "interchange/text/card_text.h"
#include "interchange/text/parse_error.h"
#include "interchange/text/postal_code.h"
#include "interchange/text/text_scan.h"
#include "platform/screen/cp437.h"

namespace quendle::interchange {

namespace {

using cardfile::CardRecord;
using cardfile::Field;

constexpr std::string_view kCrLf = "\r\n";

// One property of the card: the bytes of its physical lines, and its
// content line unfolded.
struct Property {
    std::size_t begin = 0;
    std::size_t end = 0;       // after the line end of its last physical line
    std::string_view lineEnd;  // that line end
    std::string line;
    ContentLine content() const {
        ContentLine c;
        splitContentLine(line, c);
        return c;
    }
};

// The properties of the first vCard of a text, as its reader meets them.
struct ScannedCard {
    std::vector<Property> properties;  // of the card itself, not of one inside it
    std::size_t endAt = 0;             // where the END line begins
    std::string_view insertEnd;        // the line end of lines added
    bool version21 = false;
    bool version40 = false;
};

// Reads the lines with the reader's own ContentLines, so that a property
// spans the bytes the reader takes for it, whatever ends the lines and
// however folds and soft line breaks follow each other.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    std::optional<ScannedCard> scan() {
        constexpr std::size_t kWhole = std::string::npos;
        ByteStream in(withoutByteOrderMark(text_), "");
        ContentLines lines(in);
        const auto offset = [&] { return text_.size() - in.available().size(); };
        ScannedCard card;
        int depth = 0;
        std::size_t number = 0;
        std::string value;
        while (lines.next(number)) {
            Property p;
            p.begin = offset();
            if (!lines.readHead(p.line, kWhole)) return std::nullopt;
            p.line += ':';
            ContentLine c;
            if (!splitContentLine(p.line, c)) return std::nullopt;
            lines.readValue(value, kWhole, readParameters(c.parameters).quotedPrintable);
            p.line += value;
            p.end = offset();
            p.lineEnd = lineEndBefore(p.end);
            c = p.content();
            const VcardProperty property = vcardPropertyNamed(c.name);
            if (property == VcardProperty::Begin) {
                ++depth;
                continue;
            }
            if (property == VcardProperty::End) {
                if (depth-- > 1) continue;
                if (depth < 0) return std::nullopt;
                card.endAt = p.begin;
                card.insertEnd =
                    !p.lineEnd.empty() ? p.lineEnd
                    : !card.properties.empty() && !card.properties.back().lineEnd.empty()
                        ? card.properties.back().lineEnd
                        : kCrLf;
                return card;
            }
            if (depth != 1) continue;
            if (property == VcardProperty::Version) {
                card.version21 = c.value == "2.1";
                card.version40 = c.value == "4.0";
                lines.keepFoldBlank(card.version21);
            }
            card.properties.push_back(std::move(p));
        }
        return std::nullopt;
    }

private:
    // The line end that ends just before `end`, none at the end of a text
    // without one: an LF with the CRs before it, or a CR alone.
    std::string_view lineEndBefore(std::size_t end) const {
        std::size_t begin = end;
        if (begin > 0 && text_[begin - 1] == '\n') {
            --begin;
            while (begin > 0 && text_[begin - 1] == '\r') --begin;
        } else if (begin > 0 && text_[begin - 1] == '\r') {
            --begin;
        }
        return text_.substr(begin, end - begin);
    }

    std::string_view text_;
};

// The parameters of a property rewritten as plain UTF-8: its transfer
// encoding and character set go, the rest stays as it was.
std::string plainParameters(std::string_view parameters) {
    std::string out;
    std::size_t i = 0;
    while (i < parameters.size()) {
        std::size_t next = i + 1;
        for (bool quoted = false; next < parameters.size(); ++next) {
            if (parameters[next] == '"') quoted = !quoted;
            if (parameters[next] == ';' && !quoted) break;
        }
        std::string_view parameter = parameters.substr(i, next - i);  // with its ";"
        std::string_view name = parameter.substr(1, parameter.find('=') - 1);
        if (!equalsIgnoreCase(name, "ENCODING") && !equalsIgnoreCase(name, "CHARSET") &&
            !equalsIgnoreCase(name, "QUOTED-PRINTABLE")) {
            out.append(parameter);
        }
        i = next;
    }
    return out;
}

// A property's value as UTF-8, its transfer encoding and character set undone,
// still escaped.
std::string plainValue(const ContentLine& c) {
    Parameters parameters = readParameters(c.parameters);
    std::string value(c.value);
    if (parameters.quotedPrintable) value = decodeQuotedPrintable(value);
    if (!parameters.charset.empty() && !equalsIgnoreCase(parameters.charset, "UTF-8")) {
        if (auto converted = convertToUtf8(value, parameters.charset)) value = *converted;
    }
    return value;
}

// The components of a structured value at its unescaped ";", still escaped.
std::vector<std::string> rawComponents(std::string_view value) {
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == ';') {
            parts.emplace_back();
            continue;
        }
        parts.back() += value[i];
        if (value[i] == '\\' && i + 1 < value.size()) parts.back() += value[++i];
    }
    return parts;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += ';';
        out += parts[i];
    }
    return out;
}

std::string_view trimmed(const CardRecord& record, Field f) {
    return cardfile::trimTrailingSpaces(record.field(f));
}

std::string escaped(std::string_view cp437) {
    std::string out;
    appendVcardText(out, cp437);
    return out;
}

std::string_view nameOf(VcardProperty property) {
    return vcardPropertyRow(property).name;
}

// "20261225T105814Z" (4.0) or "2026-12-25T10:58:14Z".
std::string timestamp(std::time_t time, bool extended) {
    std::tm utc{};
    ::gmtime_r(&time, &utc);
    char text[32];
    std::strftime(text, sizeof text, extended ? "%Y-%m-%dT%H:%M:%SZ" : "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// How a patch settles what the card alone cannot tell.
struct Choices {
    // The extended address of an address changed: 0 kept beside the new
    // street, 1 kept and taken off the end of the new street, 2 dropped.
    int extended = 0;
    // A property left with nothing is dropped, else kept empty.
    bool dropEmptied = true;
};

class Patch {
public:
    Patch(std::string_view text, const ScannedCard& card, const CardRecord& previous,
          const CardRecord& record, Choices choices)
        : text_(text), card_(card), previous_(previous), record_(record), choices_(choices) {
        locate();
    }

    std::string apply(std::time_t revision) {
        if (changed(Field::Name)) patchName();
        if (changed(Field::Address) || changed(Field::City) || changed(Field::State)) {
            patchAddress();
        }
        patchPhones();
        if (changed(Field::Note)) {
            setOrAdd(note_, nameOf(VcardProperty::Note), escaped(trimmed(record_, Field::Note)),
                     card_.endAt);
        }
        patchRevision(revision);
        return assemble();
    }

private:
    struct Edit {
        std::size_t begin;
        std::size_t end;
        std::string bytes;
    };

    bool changed(Field f) const { return record_.field(f) != previous_.field(f); }

    const Property& at(int i) const { return card_.properties[static_cast<std::size_t>(i)]; }

    // The properties each field was read from, as the reader chooses them.
    void locate() {
        std::vector<std::pair<int, int>> phones;  // preference, index
        int bestAddress = Parameters::kUnpreferred + 1;
        for (int i = 0; i < static_cast<int>(card_.properties.size()); ++i) {
            ContentLine c = at(i).content();
            switch (vcardPropertyNamed(c.name)) {
                case VcardProperty::FormattedName:
                    if (formattedName_ < 0) formattedName_ = i;
                    break;
                case VcardProperty::Name:
                    if (name_ < 0) name_ = i;
                    break;
                case VcardProperty::Note:
                    if (note_ < 0) note_ = i;
                    break;
                case VcardProperty::Revision:
                    if (revision_ < 0) revision_ = i;
                    break;
                case VcardProperty::Phone:
                    phones.emplace_back(readParameters(c.parameters).preference, i);
                    lastPhone_ = i;
                    break;
                case VcardProperty::Address:
                    if (const int preference = readParameters(c.parameters).preference;
                        preference < bestAddress) {
                        bestAddress = preference;
                        address_ = i;
                    }
                    break;
                default:
                    break;
            }
        }
        std::stable_sort(phones.begin(), phones.end(),
                         [](auto a, auto b) { return a.first < b.first; });
        for (std::size_t k = 0; k < 2 && k < phones.size(); ++k) phone_[k] = phones[k].second;
    }

    // A content line ended as the property it replaces (or as the card's
    // lines end), folded unless the card is 2.1.
    std::string lineOf(std::string_view head, std::string_view value,
                       std::string_view lineEnd) const {
        std::string out(head);
        out += ':';
        out += value;
        if (card_.version21) return out += lineEnd;
        endVcardLine(out, 0);
        if (lineEnd == kCrLf) return out;
        std::string ended;
        for (std::size_t at = 0, next; at < out.size(); at = next + kCrLf.size()) {
            next = out.find(kCrLf, at);
            ended.append(out, at, next - at).append(lineEnd);
        }
        return ended;
    }

    std::string headOf(const ContentLine& c) const {
        std::string head;
        if (!c.group.empty()) head.append(c.group).append(".");
        head.append(c.name).append(plainParameters(c.parameters));
        return head;
    }

    void replace(int i, std::string_view value) {
        const Property& p = at(i);
        ContentLine c = p.content();
        edits_.push_back({p.begin, p.end, lineOf(headOf(c), value, p.lineEnd)});
    }
    void remove(int i) { edits_.push_back({at(i).begin, at(i).end, {}}); }
    void insert(std::size_t where, std::string_view head, std::string_view value) {
        edits_.push_back({where, where, lineOf(head, value, card_.insertEnd)});
    }
    std::size_t after(int i) const { return i < 0 ? card_.endAt : at(i).end; }

    // A property of one text value: set, added, or dropped when emptied.
    void setOrAdd(int i, std::string_view name, std::string_view value, std::size_t where) {
        if (i < 0) {
            if (!value.empty()) insert(where, name, value);
        } else if (value.empty() && choices_.dropEmptied) {
            remove(i);
        } else {
            replace(i, value);
        }
    }

    std::vector<std::string> componentsOf(int i, std::size_t atLeast) const {
        std::vector<std::string> parts =
            i < 0 ? std::vector<std::string>(1) : rawComponents(plainValue(at(i).content()));
        if (parts.size() < atLeast) parts.resize(atLeast);
        return parts;
    }

    void patchName() {
        // As the writer gives a name: a person's "Given Family" in FN and
        // split in N; another name as it stands, with N empty.
        const std::string_view name = trimmed(record_, Field::Name);
        const auto person = personNameOf(name);
        std::vector<std::string> parts = componentsOf(name_, 5);
        parts[0] = person ? escaped(person->family) : std::string();
        parts[1] = person ? escaped(person->given) : std::string();
        parts[2].clear();  // the given name holds the middle one
        const std::string formatted =
            person ? escaped(person->given) + ' ' + escaped(person->family) : escaped(name);
        if (formattedName_ < 0) {
            insert(after(name_), nameOf(VcardProperty::FormattedName), formatted);
        } else {
            replace(formattedName_, formatted);
        }
        if (name_ < 0) {
            insert(after(formattedName_), nameOf(VcardProperty::Name), joined(parts));
        } else {
            replace(name_, joined(parts));
        }
    }

    void patchAddress() {
        std::vector<std::string> parts = componentsOf(address_, 7);
        if (changed(Field::Address)) {
            std::string street = escaped(trimmed(record_, Field::Address));
            if (choices_.extended == 2) {
                parts[1].clear();
            } else if (choices_.extended == 1 && !parts[1].empty()) {
                std::string suffix = "\\, " + parts[1];  // as escaped() writes ", "
                if (street.ends_with(suffix)) street.resize(street.size() - suffix.size());
            }
            parts[2] = std::move(street);
        }
        if (changed(Field::City) || changed(Field::State)) {
            // City and State may carry the postal code: each of the three
            // components is written only when its own part changed.
            const AddressParts now =
                postalCodeApart(trimmed(record_, Field::City), trimmed(record_, Field::State));
            const AddressParts before =
                postalCodeApart(trimmed(previous_, Field::City), trimmed(previous_, Field::State));
            if (now.city != before.city) parts[3] = escaped(now.city);
            if (now.state != before.state) parts[4] = escaped(now.state);
            if (now.code != before.code) parts[5] = escaped(now.code);
        }
        const bool empty =
            std::all_of(parts.begin(), parts.end(), [](const std::string& p) { return p.empty(); });
        setOrAdd(address_, nameOf(VcardProperty::Address), empty ? std::string() : joined(parts),
                 card_.endAt);
    }

    std::string phoneValue(int i, std::string_view phone) const {
        if (i >= 0) {
            ContentLine c = at(i).content();
            if (readParameters(c.parameters).uriValue && c.value.size() >= 4 &&
                equalsIgnoreCase(c.value.substr(0, 4), "tel:")) {
                return std::string(c.value.substr(0, 4)) + platform::cp437TextToUtf8(phone);
            }
        }
        return escaped(phone);
    }

    void patchPhones() {
        const std::array<std::string_view, 2> phones{trimmed(record_, Field::Phone1),
                                                     trimmed(record_, Field::Phone2)};
        const std::array<bool, 2> changes{changed(Field::Phone1), changed(Field::Phone2)};
        for (std::size_t k = 0; k < 2; ++k) {
            if (phone_[k] >= 0) {
                if (changes[k]) {
                    setOrAdd(phone_[k], nameOf(VcardProperty::Phone),
                             phoneValue(phone_[k], phones[k]), card_.endAt);
                }
                continue;
            }
            // A first phone is written, empty, before a second one.
            const bool needed = !phones[k].empty() || (k == 0 && !phones[1].empty());
            if (needed) insert(after(lastPhone_), nameOf(VcardProperty::Phone), escaped(phones[k]));
        }
    }

    void patchRevision(std::time_t revision) {
        if (revision_ < 0) {
            insert(card_.endAt, nameOf(VcardProperty::Revision),
                   timestamp(revision, !card_.version40));
            return;
        }
        ContentLine c = at(revision_).content();
        replace(revision_, timestamp(revision, c.value.find('-') != std::string_view::npos));
    }

    std::string assemble() {
        std::stable_sort(edits_.begin(), edits_.end(),
                         [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
        std::string out;
        out.reserve(text_.size() + 256);
        std::size_t pos = 0;
        for (const Edit& edit : edits_) {
            out.append(text_.substr(pos, edit.begin - pos));
            out += edit.bytes;
            pos = std::max(pos, edit.end);
        }
        out.append(text_.substr(pos));
        return out;
    }

    std::string_view text_;
    const ScannedCard& card_;
    const CardRecord& previous_;
    const CardRecord& record_;
    Choices choices_;
    int formattedName_ = -1;
    int name_ = -1;
    int address_ = -1;
    std::array<int, 2> phone_{-1, -1};
    int lastPhone_ = -1;
    int note_ = -1;
    int revision_ = -1;
    std::vector<Edit> edits_;
};

bool readsBackAs(std::string_view text, const CardRecord& record) {
    try {
        std::vector<ImportedCard> cards = readVcards(text, "");
        return cards.size() == 1 && cards[0].record == record;
    } catch (const ParseError&) {
        return false;
    }
}

}  // namespace

std::string newVcard(const CardRecord& record, std::string_view uid, std::time_t revision) {
    std::string card = writeVcard(record, uid);
    constexpr std::string_view kEnd = "END:VCARD\r\n";
    card.insert(card.size() - kEnd.size(), "REV:" + timestamp(revision, false) + "\r\n");
    return card;
}

std::string updatedVcard(std::string_view old, const CardRecord& previous, const CardRecord& record,
                         std::string_view uid, std::time_t revision) {
    std::optional<ScannedCard> card = Scanner(old).scan();
    if (!card) return newVcard(record, uid, revision);
    // The plainest patch that gives the card back when read.
    constexpr std::array<Choices, 6> kChoices{
        {{0, true}, {1, true}, {2, true}, {0, false}, {1, false}, {2, false}}};
    std::string first;
    for (const Choices& choices : kChoices) {
        std::string patched = Patch(old, *card, previous, record, choices).apply(revision);
        if (readsBackAs(patched, record)) return patched;
        if (first.empty()) first = std::move(patched);
    }
    return first;
}

}  // namespace quendle::interchange
