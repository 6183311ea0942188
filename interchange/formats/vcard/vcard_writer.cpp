// Writes a card as one vCard 4.0, straight from the card's CP437 bytes.
#include <algorithm>
#include <array>
#include <cstdint>

#include "interchange/formats/vcard/vcard.h"
#include "interchange/formats/vcard/vcard_properties.h"
#include "interchange/text/postal_code.h"
#include "interchange/text/text_scan.h"
#include "platform/screen/cp437.h"

namespace quendle::interchange {

namespace {

using cardfile::Field;

constexpr std::size_t kFoldAt = 75;

// Each CP437 byte as the UTF-8 of a vCard text value, escaped where it must be.
struct Encoded {
    std::array<char, 4> bytes;
    std::uint8_t size;
    bool itself;  // the byte stands for itself
};

const std::array<Encoded, 256>& escapedUtf8() {
    static const auto table = [] {
        std::array<Encoded, 256> t{};
        for (int byte = 0; byte < 256; ++byte) {
            const char c = static_cast<char>(byte);
            std::string text = c == '\\' || c == ',' || c == ';'
                                   ? std::string{'\\', c}
                                   : platform::cp437TextToUtf8(std::string(1, c));
            auto& entry = t[static_cast<std::size_t>(byte)];
            entry.size = static_cast<std::uint8_t>(text.size());
            entry.itself = text == std::string(1, c);
            std::copy(text.begin(), text.end(), entry.bytes.begin());
        }
        return t;
    }();
    return table;
}

}  // namespace

void appendVcardText(std::string& out, std::string_view cp437) {
    const auto& table = escapedUtf8();
    static const auto itself = [&] {
        std::array<bool, 256> t{};
        for (std::size_t byte = 0; byte < 256; ++byte) t[byte] = table[byte].itself;
        return t;
    }();
    std::size_t run = 0;  // the start of the bytes that stand for themselves
    for (std::size_t i = 0; i < cp437.size(); ++i) {
        // Eight plain ASCII bytes at a time: none below a blank, above "~",
        // or one of the three escaped.
        while (i + 8 <= cp437.size()) {
            const std::uint64_t w = word::load(cp437.data() + i);
            if ((w & word::kHighBits) | ((w - word::kOnes * 0x20) & ~w & word::kHighBits) |
                word::lanesEqual(w, 0x7F) | word::lanesEqual(w, '\\') | word::lanesEqual(w, ',') |
                word::lanesEqual(w, ';')) {
                break;
            }
            i += 8;
        }
        if (i == cp437.size()) break;
        if (itself[static_cast<unsigned char>(cp437[i])]) continue;
        const Encoded& e = table[static_cast<unsigned char>(cp437[i])];
        out.append(cp437.substr(run, i - run));
        out.append(e.bytes.data(), e.size);
        run = i + 1;
    }
    out.append(cp437.substr(run));
}

namespace {

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

void endVcardLine(std::string& out, std::size_t start) {
    if (out.size() - start > kFoldAt) {
        const std::string line = out.substr(start);
        out.resize(start);
        std::string_view rest(line);
        std::size_t limit = kFoldAt;
        while (rest.size() > limit) {
            std::size_t cut = limit;
            while (cut > 0 && isContinuationByte(rest[cut])) --cut;
            out.append(rest.substr(0, cut));
            out += "\r\n ";
            rest.remove_prefix(cut);
            limit = kFoldAt - 1;  // the blank that begins a folded line counts
        }
        out.append(rest);
    }
    out += "\r\n";
}

namespace {

// A property of card text values joined by ";".
void appendProperty(std::string& out, VcardProperty property,
                    std::initializer_list<std::string_view> values) {
    const std::size_t start = out.size();
    out += vcardPropertyRow(property).name;
    out += ':';
    bool first = true;
    for (auto value : values) {
        if (!first) out += ';';
        first = false;
        appendVcardText(out, value);
    }
    endVcardLine(out, start);
}

std::string_view trimmed(const cardfile::CardRecord& record, Field f) {
    return cardfile::trimTrailingSpaces(record.field(f));
}

}  // namespace

void appendVcard(std::string& out, const cardfile::CardRecord& record, std::string_view uid) {
    // A name that begins with blanks is written without them.
    auto name = trimmed(record, Field::Name);
    name.remove_prefix(std::min(name.find_first_not_of(' '), name.size()));
    const auto address = trimmed(record, Field::Address);
    const auto city = trimmed(record, Field::City);
    const auto state = trimmed(record, Field::State);
    const auto phone1 = trimmed(record, Field::Phone1);
    const auto phone2 = trimmed(record, Field::Phone2);
    const auto note = trimmed(record, Field::Note);

    out += "BEGIN:VCARD\r\nVERSION:4.0\r\nPRODID:-//Quendle//cardport//EN\r\n";
    const std::size_t uidStart = out.size();
    out += "UID:";
    for (std::size_t at; (at = findAny(uid, "\\,;")) != std::string_view::npos;) {
        out.append(uid.substr(0, at));
        (out += '\\') += uid[at];
        uid.remove_prefix(at + 1);
    }
    out.append(uid);
    endVcardLine(out, uidStart);
    // A person's name is shown "Given Family".
    if (const auto person = personNameOf(name); !person) {
        appendProperty(out, VcardProperty::FormattedName, {name});
        appendProperty(out, VcardProperty::Name, {"", "", "", "", ""});
    } else {
        const auto [family, given] = *person;
        const std::size_t start = out.size();
        out += vcardPropertyRow(VcardProperty::FormattedName).name;
        out += ':';
        appendVcardText(out, given);
        out += ' ';
        appendVcardText(out, family);
        endVcardLine(out, start);
        appendProperty(out, VcardProperty::Name, {family, given, "", "", ""});
    }
    if (!address.empty() || !city.empty() || !state.empty()) {
        const auto parts = postalCodeApart(city, state);
        appendProperty(out, VcardProperty::Address,
                       {"", "", address, parts.city, parts.state, parts.code, ""});
    }
    // An empty first phone is written when there is a second, so that the
    // second comes back in its place.
    if (!phone1.empty() || !phone2.empty()) appendProperty(out, VcardProperty::Phone, {phone1});
    if (!phone2.empty()) appendProperty(out, VcardProperty::Phone, {phone2});
    if (!note.empty()) appendProperty(out, VcardProperty::Note, {note});
    out += "END:VCARD\r\n";
}

std::string writeVcard(const cardfile::CardRecord& record, std::string_view uid) {
    std::string out;
    appendVcard(out, record, uid);
    return out;
}

}  // namespace quendle::interchange
