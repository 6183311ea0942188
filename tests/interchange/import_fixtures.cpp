/*
 * Runs a reader through its callback and collects what it delivers or how it fails, builds and
 * reads records for comparison, and starts cardport in a test's folder.
 */
#include "tests/interchange/import_fixtures.h"

#include "interchange/text/parse_error.h"

namespace quendle::interchange {

std::vector<ImportedCard> readAll(const Reader& reader, std::string_view text) {
    std::vector<ImportedCard> cards;
    reader(text, "in", [&](ImportedCard&& card) { cards.push_back(std::move(card)); });
    return cards;
}

// Cards delivered before the error are discarded. Exceptions other than ParseError pass through to
// the test.
std::string failureOf(const Reader& reader, std::string_view text) {
    try {
        readAll(reader, text);
    } catch (const ParseError& e) {
        return e.what();
    }
    return "";
}

// Missing texts leave their fields untouched, and texts beyond the last field are ignored.
cardfile::CardRecord record(std::initializer_list<std::string> fields) {
    cardfile::CardRecord r;
    auto it = fields.begin();
    for (auto f : cardfile::kAllFields) {
        if (it == fields.end()) break;
        r.setField(f, *it++);
    }
    return r;
}

std::string field(const ImportedCard& card, cardfile::Field f) {
    return std::string(cardfile::trimTrailingSpaces(card.record.field(f)));
}

std::string digitsOf(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (c >= '0' && c <= '9') digits += c;
    }
    return digits;
}

}  // namespace quendle::interchange

namespace quendle::test {

ProgramResult cardport(const TempDir& dir, std::vector<std::string> args) {
    ProgramRun run;
    // The arguments are moved, since the vector was taken by value.
    run.args = std::move(args);
    run.cwd = dir.path();
    return runProgram("cardport", run);
}

}  // namespace quendle::test
