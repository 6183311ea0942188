/*
 * Cuts text into lines, splits each into seven views and builds a card from them, handing it to
 * the callback before the next line is read. A bad line therefore throws after the cards above it
 * have already been taken.
 */
#include "interchange/formats/delimited.h"

#include "interchange/text/parse_error.h"
#include "interchange/text/phone_field.h"

namespace quendle::interchange {

namespace {

// Nothing is escaped, so this sequence inside a value splits it: the line then has eight parts and
// is refused.
constexpr std::string_view kBetween = "\",\"";

}  // namespace

// The views point into the caller's text, which must outlive them. With the outer quotes off,
// "a","","c" is cut at each separator into a, an empty field and c.
std::optional<std::vector<std::string_view>> delimitedFields(std::string_view line) {
    // A lone quote is both front and back; without the size test the length below would wrap
    // around.
    if (line.size() < 2 || line.front() != '"' || line.back() != '"') return std::nullopt;
    line = line.substr(1, line.size() - 2);
    std::vector<std::string_view> fields;
    while (true) {
        const auto end = line.find(kBetween);
        fields.push_back(line.substr(0, end));
        if (end == std::string_view::npos) break;
        line.remove_prefix(end + kBetween.size());
    }
    if (fields.size() != cardfile::kFieldCount) return std::nullopt;
    return fields;
}

void forEachDelimitedCard(std::string_view text, std::string_view sourceName,
                          const std::function<void(ImportedCard&&)>& take) {
    std::size_t number = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        auto line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Counted before blank lines are skipped, so errors and cards carry the line's place in
        // the text.
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        if (line.find('\0') != std::string_view::npos) {
            throw ParseError(sourceName, number, kNotText);
        }
        const auto fields = delimitedFields(line);
        if (!fields) throw ParseError(sourceName, number, "expected seven quoted fields");
        ImportedCard card;
        card.line = number;
        for (std::size_t i = 0; i < cardfile::kFieldCount; ++i) {
            const auto f = cardfile::kAllFields[i];
            const auto value = (*fields)[i];
            // The deletion mark is all that is left of a deleted card's name.
            if (f == cardfile::Field::Name && value == "~") continue;
            if (f == cardfile::Field::Phone1 || f == cardfile::Field::Phone2) {
                setPhoneBytes(card, f, value);
            } else if (setFieldBytes(card.record, f, value, card.counts)) {
                card.shortened.push_back(f);
            }
        }
        take(std::move(card));
    }
}

}  // namespace quendle::interchange
