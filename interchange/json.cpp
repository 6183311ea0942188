/*
 * Turns a JSON array of card objects into cards, and cards back into such an array, with one key
 * table for both ways. Coming in, the whole text is parsed first; then the cards are mapped and
 * handed to the caller's function one at a time, so a bad third card throws after two have been
 * handed over. Going out, the caller appends card after card and then closes the array itself.
 */
#include "interchange/json.h"

#include <array>
#include <nlohmann/json.hpp>

#include "interchange/parse_error.h"

namespace quendle::interchange {

namespace {

using cardfile::Field;
using nlohmann::json;

constexpr std::array<std::pair<std::string_view, Field>, cardfile::kFieldCount> kKeys{{
    {"name", Field::Name},
    {"address", Field::Address},
    {"city", Field::City},
    {"state", Field::State},
    {"phone1", Field::Phone1},
    {"phone2", Field::Phone2},
    {"note", Field::Note},
}};

const std::pair<std::string_view, Field>* keyNamed(std::string_view key) {
    for (const auto& entry : kKeys) {
        if (entry.first == key) return &entry;
    }
    return nullptr;
}

// 0 and false are not empty: an unknown key with such a value is listed as not kept.
bool isEmpty(const json& value) {
    if (value.is_string()) return value.get_ref<const std::string&>().empty();
    return value.is_null() || ((value.is_array() || value.is_object()) && value.empty());
}

ImportedCard mapCard(const json& object, std::size_t place, std::string_view source) {
    const std::string where = "card " + std::to_string(place);
    if (!object.is_object()) throw ParseError(source, 0, where + " is not an object");
    ImportedCard card;
    // The parser keeps an object's members sorted by key, so notKept follows that order, not the
    // source's.
    for (const auto& [key, value] : object.items()) {
        const auto* known = keyNamed(key);
        if (!known) {
            if (!isEmpty(value)) card.notKept.push_back(key);
            continue;
        }
        // A null leaves this empty, just as "" would.
        std::string text;
        if (value.is_string())
            text = value.get<std::string>();
        else if (value.is_number())
            text = value.dump();  // a phone written as a number
        else if (!value.is_null()) {
            throw ParseError(source, 0, where + ": \"" + key + "\" is not text");
        }
        if (setFieldText(card.record, known->second, text, card.counts)) {
            card.shortened.push_back(known->second);
        }
    }
    card.counts.propertiesNotKept = static_cast<std::int64_t>(card.notKept.size());
    return card;
}

}  // namespace

void forEachJsonCard(std::string_view text, std::string_view sourceName,
                     const std::function<void(ImportedCard&&)>& take) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    requireUtf8(text, sourceName);
    json cards;
    try {
        cards = json::parse(text);
    } catch (const json::parse_error& e) {
        // The parser counts bytes from 1; taking one off gives an index into the text.
        const std::size_t at = e.byte > 0 ? e.byte - 1 : 0;
        throw ParseError(sourceName, lineAt(text, at), "not JSON");
    } catch (const json::exception& e) {  // a number too large, for one
        throw ParseError(sourceName, 0, std::string("not JSON: ") + e.what());
    }
    if (!cards.is_array()) throw ParseError(sourceName, 1, "expected an array of cards");
    std::size_t place = 0;
    for (const auto& object : cards) take(mapCard(object, ++place, sourceName));
}

void appendJsonCard(std::string& out, const cardfile::CardRecord& record, bool first) {
    // The ordered kind keeps the keys as the table lists them; plain json would sort them.
    nlohmann::ordered_json object;
    for (const auto& [key, field] : kKeys) object[std::string(key)] = fieldText(record, field);
    out += first ? "[\n" : ",\n";
    out += object.dump();
}

// `empty` is for a run in which no card was appended: the opening "[" was not written then, so
// both brackets come from here.
void appendJsonEnd(std::string& out, bool empty) {
    out += empty ? "[]\n" : "\n]\n";
}

}  // namespace quendle::interchange
