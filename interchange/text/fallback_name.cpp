/*
 * Gives a card that is not yet live a name from its organisation, e-mail address or number, tried
 * in that order. Each candidate is stored through setFieldText like other names, and the first
 * that makes the record live is counted, noted on the card and returned.
 */
#include "interchange/text/fallback_name.h"

#include "interchange/text/card_text.h"
#include "interchange/text/text_scan.h"

namespace quendle::interchange {

NameSource nameFromOthers(ImportedCard& card, std::string_view organisation, std::string_view email,
                          std::string_view number) {
    if (card.record.kind() == cardfile::RecordKind::Live) return NameSource::None;
    struct Candidate {
        std::string_view text;
        NameSource source;
        const char* remark;
    };
    const Candidate candidates[] = {
        {organisation, NameSource::Organisation, "named from its organisation"},
        {email, NameSource::Email, "named from its e-mail address"},
        {number, NameSource::Phone, "named from its number"},
    };
    for (const auto& candidate : candidates) {
        if (isBlank(candidate.text)) continue;
        if (setFieldText(card.record, cardfile::Field::Name, candidate.text, card.counts)) {
            card.shortened.push_back(cardfile::Field::Name);
        }
        // The stored name decides, not the raw text; if it will not do, the next candidate
        // overwrites it.
        if (card.record.kind() != cardfile::RecordKind::Live) continue;  // only "~" or blanks
        ++card.counts.namesGiven;
        card.remarks.push_back(candidate.remark);
        return candidate.source;
    }
    return NameSource::None;
}

}  // namespace quendle::interchange
