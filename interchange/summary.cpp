#include "interchange/summary.h"

namespace quendle::interchange {

std::string counted(std::int64_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::string describe(const ImportSummary& summary) {
    std::string text =
        counted(summary.merge.added, "card", "cards") + " added, " +
        std::to_string(summary.merge.alreadyPresent) + " already present, " +
        counted(summary.counts.shortenedFields, "field", "fields") + " shortened, " +
        counted(summary.counts.propertiesNotKept, "property", "properties") + " not kept, " +
        counted(summary.counts.replacedCharacters, "character", "characters") + " replaced";
    if (summary.counts.phonesTooLong > 0) {
        text += ", " + counted(summary.counts.phonesTooLong, "phone", "phones") +
                " too long, left empty";
    }
    if (summary.counts.namesGiven > 0) {
        text += ", " + counted(summary.counts.namesGiven, "card", "cards") +
                " without a name named from its organisation, e-mail or number";
    }
    if (summary.unnamed > 0) {
        text += ", " + counted(summary.unnamed, "card", "cards") + " without a name left out";
    }
    return text;
}

}  // namespace quendle::interchange
