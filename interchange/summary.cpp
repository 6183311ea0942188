/*
 * Words the report of an import from counts kept elsewhere. One function tells the losses of a
 * whole run and is reused inside the full summary, another lists by name what a single card lost,
 * and all of them put numbers into words through the same singular-or-plural helper. Nothing here
 * keeps state or writes output.
 */
#include "interchange/summary.h"

namespace quendle::interchange {

namespace {

// Indexed by the value of Field, so the order must follow that enum: a swap there would still
// compile but name the wrong field.
constexpr std::string_view kFieldNames[cardfile::kFieldCount] = {
    "name", "address", "city", "state", "phone 1", "phone 2", "note"};

}  // namespace

// Only 1 takes the singular, so 0 reads "0 cards".
std::string counted(std::int64_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::string describeLosses(const MappingCounts& counts) {
    std::string text = counted(counts.shortenedFields, "field", "fields") + " shortened, " +
                       counted(counts.propertiesNotKept, "property", "properties") + " not kept, " +
                       counted(counts.replacedCharacters, "character", "characters") + " replaced";
    // The three counts above are told even at 0; this one appears only when there is something to
    // tell.
    if (counts.phonesTooLong > 0) {
        text += ", " + counted(counts.phonesTooLong, "phone", "phones") + " too long, left empty";
    }
    return text;
}

std::string describe(const ImportSummary& summary) {
    std::string text = counted(summary.merge.added, "card", "cards") + " added, " +
                       std::to_string(summary.merge.alreadyPresent) + " already present, " +
                       describeLosses(summary.counts);
    if (summary.counts.namesGiven > 0) {
        text += ", " + counted(summary.counts.namesGiven, "card", "cards") +
                " without a name named from its organisation, e-mail or number";
    }
    if (summary.unnamed > 0) {
        text += ", " + counted(summary.unnamed, "card", "cards") + " without a name left out";
    }
    if (summary.badCards > 0) {
        text += ", " + counted(summary.badCards, "bad card", "bad cards") + " left out";
    }
    return text;
}

std::string lossesOf(const ImportedCard& card) {
    std::string text;
    // Stays empty until a part has been written, so "; " cannot open the text: two replaced
    // characters alone give "2 characters replaced".
    const char* between = "";
    if (!card.shortened.empty()) {
        text += "shortened";
        for (std::size_t i = 0; i < card.shortened.size(); ++i) {
            text += i == 0 ? " " : ", ";
            text += kFieldNames[static_cast<std::size_t>(card.shortened[i])];
        }
        between = "; ";
    }
    if (!card.notKept.empty()) {
        text += between;
        text += "not kept";
        for (std::size_t i = 0; i < card.notKept.size(); ++i) {
            text += i == 0 ? " " : ", ";
            text += card.notKept[i];
        }
        between = "; ";
    }
    if (card.counts.replacedCharacters > 0) {
        text += between;
        text += counted(card.counts.replacedCharacters, "character", "characters") + " replaced";
    }
    return text;
}

}  // namespace quendle::interchange
