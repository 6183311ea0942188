/*
 * Reads a JSON array of card objects into ImportedCards and writes card records back as such an
 * array, with one table pairing keys and fields both ways. In reading, the parser drives
 * CardReader through its events in text order: values gather in one card, which goes to `take`
 * when its object closes. A depth count tells an event whether it stands outside the array, in it,
 * in a card or inside a card's value. Faults leave as ParseError thrown from the events, by which
 * time earlier cards have been handed on. Writing appends to the caller's string, the cards first
 * and then the end.
 */
#include "interchange/formats/json.h"

#include <array>
#include <nlohmann/json.hpp>

#include "interchange/text/fallback_name.h"
#include "interchange/text/parse_error.h"
#include "interchange/text/phone_field.h"
#include "interchange/text/postal_code.h"
#include "interchange/text/text_scan.h"
#include "platform/screen/cp437.h"

namespace quendle::interchange {

namespace {

using cardfile::Field;
using nlohmann::json;

// The order here is also the order in which keys are written.
constexpr std::array<std::pair<std::string_view, Field>, cardfile::kFieldCount> kKeys{{
    {"name", Field::Name},
    {"address", Field::Address},
    {"city", Field::City},
    {"state", Field::State},
    {"phone1", Field::Phone1},
    {"phone2", Field::Phone2},
    {"note", Field::Note},
}};

// The postal code, which the card keeps in its city or state.
constexpr std::string_view kPostalCodeKey = "postalCode";

// The match is exact, so "Name" is not known. postalCode is not in the table either and gives
// nullptr, so callers must test for it themselves.
const std::pair<std::string_view, Field>* keyNamed(std::string_view key) {
    for (const auto& entry : kKeys) {
        if (entry.first == key) return &entry;
    }
    return nullptr;
}

// Reads the array a card at a time, so that a large file is never held
// whole as a tree.
class CardReader : public nlohmann::json_sax<json> {
public:
    // Both views and the reference to `take` must outlive the reader, which copies none of them.
    CardReader(std::string_view text, std::string_view source,
               const std::function<void(ImportedCard&&)>& take)
        : text_(text), source_(source), take_(take) {}

    // Null counts as empty text: a known field is set to empty, and an unknown key is not reported
    // as lost.
    bool null() override { return scalar({}, true); }
    bool boolean(bool) override { return scalar({}, false, false); }
    bool number_integer(number_integer_t value) override { return scalar(std::to_string(value)); }
    bool number_unsigned(number_unsigned_t value) override { return scalar(std::to_string(value)); }
    // A phone written as a number keeps the digits as written.
    bool number_float(number_float_t, const string_t& written) override { return scalar(written); }
    bool string(string_t& value) override { return scalar(value); }
    bool binary(binary_t&) override { return scalar({}, false, false); }

    bool start_object(std::size_t) override {
        if (depth_ == 0) throw ParseError(source_, 1, "expected an array of cards");
        if (depth_ == 1) {
            card_ = ImportedCard{};
            // Counted at the opening brace, so the first card is 1 in messages.
            ++place_;
            depth_ = 2;
            return true;
        }
        return startNested();
    }
    bool key(string_t& key) override {
        // Deeper keys must not replace key_, which endNested() still needs to name the outer
        // value.
        if (depth_ == 2)
            key_ = key;
        else
            nestedHoldsSomething_ = true;
        return true;
    }
    bool end_object() override {
        if (depth_ == 2) {
            // Waits for the end of the object because keys come in any order, and city and state
            // must both be in before the code is placed.
            if (!keepPostalCode(card_, postalCode_)) card_.notKept.emplace_back(kPostalCodeKey);
            postalCode_.clear();
            // No name: the card's number names it, reported.
            nameFromOthers(card_, {}, {},
                           fieldText(card_.record, isBlank(card_.record.field(Field::Phone1))
                                                       ? Field::Phone2
                                                       : Field::Phone1));
            // Counted last, so that a postal code that found no room is included.
            card_.counts.propertiesNotKept = static_cast<std::int64_t>(card_.notKept.size());
            take_(std::move(card_));
            // card_ is moved from here; the next start_object() gives it a fresh value.
            depth_ = 1;
            return true;
        }
        return endNested();
    }
    bool start_array(std::size_t) override {
        if (depth_ == 0) {
            depth_ = 1;
            return true;
        }
        if (depth_ == 1) throw notAnObject();
        return startNested();
    }
    bool end_array() override {
        if (depth_ == 1) {
            depth_ = 0;
            return true;
        }
        return endNested();
    }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception&) override {
        // The parser's position counts the bytes read, so the last one read is at position - 1; 0
        // stays 0 to avoid wrapping round.
        throw ParseError(source_, lineAt(text_, position > 0 ? position - 1 : 0), "not JSON");
    }

private:
    // A value of text (or null) for the key in hand, `isText` false for one
    // that is not (true, false).
    bool scalar(std::string_view value, bool isNull = false, bool isText = true) {
        if (depth_ == 0) throw ParseError(source_, 1, "expected an array of cards");
        if (depth_ == 1) throw notAnObject();
        if (depth_ > 2) {
            nestedHoldsSomething_ = true;
            return true;
        }
        const auto* known = keyNamed(key_);
        // Comes before the unknown-key case, which would otherwise list every postal code as not
        // kept. A true or false falls through to that case.
        if (key_ == kPostalCodeKey && isText) {
            postalCode_.assign(value);
        } else if (!known) {
            // Only a value that held something is a loss: "fax": "" passes silently, "fax": false
            // is listed.
            if (!isNull && (!isText || !value.empty())) card_.notKept.push_back(key_);
        } else if (!isText) {
            throw notText();
        } else if (known->second == Field::Phone1 || known->second == Field::Phone2) {
            setPhoneText(card_, known->second, value);
        } else if (setFieldText(card_.record, known->second, value, card_.counts)) {
            card_.shortened.push_back(known->second);
        }
        return true;
    }

    // An array or object as the value of a key: no field holds one.
    bool startNested() {
        if (depth_ == 2) {
            // Even an empty [] or {} is refused for a known key.
            if (keyNamed(key_)) throw notText();
            nestedHoldsSomething_ = false;
        } else {
            nestedHoldsSomething_ = true;
        }
        ++depth_;
        return true;
    }
    bool endNested() {
        // Reports once, when the outermost value closes: "tags": [["x"]] takes the depth 2, 3, 4,
        // 3, 2 and lists tags at the last step, while "tags": [] lists nothing.
        if (--depth_ == 2 && nestedHoldsSomething_) card_.notKept.push_back(key_);
        return true;
    }

    // The element at fault was never counted by start_object(), hence the + 1.
    ParseError notAnObject() const {
        return ParseError(source_, 0, "card " + std::to_string(place_ + 1) + " is not an object");
    }
    ParseError notText() const {
        return ParseError(source_, 0,
                          "card " + std::to_string(place_) + ": \"" + key_ + "\" is not text");
    }

    std::string_view text_;
    std::string_view source_;
    const std::function<void(ImportedCard&&)>& take_;
    // 0 outside the array, 1 in it, 2 in a card, more inside a card's value.
    int depth_ = 0;
    std::size_t place_ = 0;
    ImportedCard card_;
    std::string key_;
    std::string postalCode_;
    bool nestedHoldsSomething_ = false;
};

}  // namespace

void forEachJsonCard(std::string_view text, std::string_view sourceName,
                     const std::function<void(ImportedCard&&)>& take) {
    // Done before the reader is made, so that it and the parser share one view and error positions
    // fit the text lines are counted in.
    text = withoutByteOrderMark(text);
    requireUtf8(text, sourceName);
    CardReader reader(text, sourceName, take);
    // The result needs no check: the events return true or throw.
    json::sax_parse(text, &reader);
}

void appendJsonCard(std::string& out, const cardfile::CardRecord& record, bool first) {
    nlohmann::ordered_json object;
    // City and state are split together, since either may hold the code.
    const auto address = postalCodeApart(cardfile::trimTrailingSpaces(record.field(Field::City)),
                                         cardfile::trimTrailingSpaces(record.field(Field::State)));
    for (const auto& [key, field] : kKeys) {
        if (field == Field::City) {
            object[std::string(key)] = platform::cp437TextToUtf8(address.city);
        } else if (field == Field::State) {
            object[std::string(key)] = platform::cp437TextToUtf8(address.state);
            object[std::string(kPostalCodeKey)] = platform::cp437TextToUtf8(address.code);
        } else {
            object[std::string(key)] = fieldText(record, field);
        }
    }
    // The separator goes before a card, as a later one is not known of yet. dump() without an
    // indent keeps the card on one line, line breaks in text being escaped.
    out += first ? "[\n" : ",\n";
    out += object.dump();
}

void appendJsonEnd(std::string& out, bool empty) {
    // The first card writes the opening bracket, so with no cards both brackets are written here.
    out += empty ? "[]\n" : "\n]\n";
}

}  // namespace quendle::interchange
