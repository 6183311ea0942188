/*
 * Stores a postal code behind the state or city of a card and takes it off again. Both directions
 * use the same width test, so that postalCodeApart can tell whether keepPostalCode would have put
 * a code in City. They have to change together.
 */
#include "interchange/text/postal_code.h"

#include <optional>
#include <string>

#include "interchange/text/card_text.h"
#include "interchange/text/text_scan.h"

namespace quendle::interchange {

namespace {

using cardfile::Field;

constexpr std::size_t kCityWidth = cardfile::widthOf(Field::City);
constexpr std::size_t kStateWidth = cardfile::widthOf(Field::State);

// The 1 is the blank between them: "CA" and "94110" need 2 + 1 + 5 = 8, which just fills State.
bool fitsAfter(std::string_view text, std::string_view code, std::size_t width) {
    return text.size() + 1 + code.size() <= width;
}

// `text` split before its last word, which follows one blank after a word.
struct LastWord {
    std::string_view before;
    std::string_view word;
};
// Gives views into `text`, or none when there is no blank, nothing before it, or a second blank
// next to it.
std::optional<LastWord> codeAtEnd(std::string_view text) {
    const auto blank = text.rfind(' ');
    if (blank == std::string_view::npos || blank == 0 || text[blank - 1] == ' ') return {};
    const auto word = text.substr(blank + 1);
    if (!looksLikePostalCode(word)) return {};
    return LastWord{text.substr(0, blank), word};
}

}  // namespace

bool looksLikePostalCode(std::string_view word) {
    if (word.size() < 3 || word.size() > 10) return false;
    std::size_t digits = 0;
    for (char c : word) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (!(c >= 'A' && c <= 'Z') && c != '-')
            return false;
    }
    return digits >= 2;
}

bool keepPostalCode(ImportedCard& card, std::string_view code) {
    code = trimmedBlanks(code);
    // Counts as kept, so that the caller reports no loss.
    if (code.empty()) return true;
    const std::string bytes =
        allPrintableAscii(code) ? std::string(code) : toCp437(code, card.counts);
    // Trimmed first, since trailing blanks would count against the width and end up between the
    // text and the code.
    const std::string city(cardfile::trimTrailingSpaces(card.record.field(Field::City)));
    const std::string state(cardfile::trimTrailingSpaces(card.record.field(Field::State)));
    // The same order as postalCodeApart undoes.
    if (!state.empty() && fitsAfter(state, bytes, kStateWidth)) {
        card.record.setField(Field::State, state + ' ' + bytes);
    } else if (!city.empty() && fitsAfter(city, bytes, kCityWidth)) {
        card.record.setField(Field::City, city + ' ' + bytes);
    } else if (state.empty() && bytes.size() <= kStateWidth) {
        card.record.setField(Field::State, bytes);
    } else {
        return false;
    }
    return true;
}

AddressParts postalCodeApart(std::string_view city, std::string_view state) {
    if (const auto end = codeAtEnd(state)) return {city, end->before, end->word};
    // A code in City came there only when State had no room for it.
    if (const auto end = codeAtEnd(city)) {
        // "Lyon 69002" without a state comes apart. With the state "CA" it stays whole, because
        // 69002 would have fitted there and so belongs to the city's own text.
        if (state.empty() || !fitsAfter(state, end->word, kStateWidth)) {
            return {end->before, state, end->word};
        }
    }
    return {city, state, {}};
}

}  // namespace quendle::interchange
