// Writes a card as one vCard 4.0.
#include "interchange/vcard.h"

namespace quendle::interchange {

namespace {

using cardfile::Field;

constexpr std::size_t kFoldAt = 75;

void appendEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        if (c == '\\' || c == ',' || c == ';') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
}

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Appends `line` and CR LF, folded so that no line passes 75 bytes and no
// character is split.
void appendFolded(std::string& out, std::string_view line) {
    std::size_t limit = kFoldAt;
    while (line.size() > limit) {
        std::size_t cut = limit;
        while (cut > 0 && isContinuationByte(line[cut])) --cut;
        out.append(line.substr(0, cut));
        out += "\r\n ";
        line.remove_prefix(cut);
        limit = kFoldAt - 1;  // the blank that begins a folded line counts
    }
    out.append(line);
    out += "\r\n";
}

class VcardBuilder {
public:
    explicit VcardBuilder(std::string& out) : out_(out) {}

    // A property of text values, each escaped, joined by ";".
    void property(std::string_view name, std::initializer_list<std::string_view> values) {
        line_.assign(name);
        line_ += ':';
        bool first = true;
        for (auto value : values) {
            if (!first) line_ += ';';
            first = false;
            appendEscaped(line_, value);
        }
        appendFolded(out_, line_);
    }

private:
    std::string& out_;
    std::string line_;
};

}  // namespace

void appendVcard(std::string& out, const cardfile::CardRecord& record, std::string_view uid) {
    const std::string name = fieldText(record, Field::Name);
    const std::string address = fieldText(record, Field::Address);
    const std::string city = fieldText(record, Field::City);
    const std::string state = fieldText(record, Field::State);
    const std::string phone1 = fieldText(record, Field::Phone1);
    const std::string phone2 = fieldText(record, Field::Phone2);
    const std::string note = fieldText(record, Field::Note);

    out += "BEGIN:VCARD\r\nVERSION:4.0\r\nPRODID:-//Quendle//cardport//EN\r\n";
    VcardBuilder card(out);
    card.property("UID", {uid});
    card.property("FN", {name});
    // "Family, Given" is split at its first ", "; a name without one is all family.
    const auto comma = name.find(", ");
    const std::string_view whole(name);
    if (comma == std::string::npos || comma == 0) {
        card.property("N", {whole, "", "", "", ""});
    } else {
        card.property("N", {whole.substr(0, comma), whole.substr(comma + 2), "", "", ""});
    }
    if (!address.empty() || !city.empty() || !state.empty()) {
        card.property("ADR", {"", "", address, city, state, "", ""});
    }
    // An empty first phone is written when there is a second, so that the
    // second comes back in its place.
    if (!phone1.empty() || !phone2.empty()) card.property("TEL", {phone1});
    if (!phone2.empty()) card.property("TEL", {phone2});
    if (!note.empty()) card.property("NOTE", {note});
    out += "END:VCARD\r\n";
}

std::string writeVcard(const cardfile::CardRecord& record, std::string_view uid) {
    std::string out;
    appendVcard(out, record, uid);
    return out;
}

}  // namespace quendle::interchange
