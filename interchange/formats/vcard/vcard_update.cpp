#include "interchange/formats/vcard/vcard_update.h"

#include <array>

#include "interchange/text/text_scan.h"
#include "interchange/formats/vcard/vcard.h"
#include "interchange/formats/vcard/vcard_lines.h"

namespace quendle::interchange {

namespace {

// What the card gives or the writer writes anew.
constexpr std::array<std::string_view, 11> kReplaced{
    "BEGIN", "END", "VERSION", "PRODID", "UID", "REV", "FN", "N", "ADR", "TEL", "NOTE"};

// The property name of a content line: after its group, before ";" or ":".
std::string_view propertyOf(std::string_view line) {
    std::string_view name = line.substr(0, line.find_first_of(";:"));
    std::size_t dot = name.find('.');
    return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

bool replaced(std::string_view property) {
    for (std::string_view name : kReplaced) {
        if (equalsIgnoreCase(property, name)) return true;
    }
    return false;
}

// The physical lines of `text`, without their line ends.
class PhysicalLines {
public:
    explicit PhysicalLines(std::string_view text) : text_(text) {}
    bool next(std::string_view& line) {
        if (pos_ >= text_.size()) return false;
        std::size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos) end = text_.size();
        line = text_.substr(pos_, end - pos_);
        if (line.ends_with('\r')) line.remove_suffix(1);
        pos_ = end + 1;
        return true;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

bool isFold(std::string_view line) {
    return !line.empty() && (line[0] == ' ' || line[0] == '\t');
}

// The lines of `old` to keep, each ended by CR LF; empty when `old` is not
// one vCard 3.0 or 4.0 (2.1 folds and encodes differently from 4.0).
std::string keptLines(std::string_view old) {
    old = withoutByteOrderMark(old);
    PhysicalLines lines(old);
    std::string kept;
    std::string_view line;
    bool keeping = false;
    int depth = 0;
    bool versionFits = false;
    while (lines.next(line)) {
        if (isFold(line)) {
            if (keeping) kept.append(line).append("\r\n");
            continue;
        }
        if (line.empty()) continue;
        std::string_view property = propertyOf(line);
        if (equalsIgnoreCase(property, "BEGIN")) ++depth;
        if (equalsIgnoreCase(property, "END") && --depth == 0) break;
        if (equalsIgnoreCase(property, "VERSION")) {
            std::string_view version = line.substr(line.find(':') + 1);
            versionFits = version == "3.0" || version == "4.0";
        }
        keeping = depth == 1 && !replaced(property);
        if (keeping) kept.append(line).append("\r\n");
    }
    return versionFits ? kept : std::string();
}

}  // namespace

std::string updatedVcard(std::string_view old, const cardfile::CardRecord& record,
                         std::string_view uid) {
    std::string card = writeVcard(record, uid);
    constexpr std::string_view kEnd = "END:VCARD\r\n";
    card.insert(card.size() - kEnd.size(), keptLines(old));
    return card;
}

}  // namespace quendle::interchange
