#include "interchange/card_merge.h"

#include <algorithm>
#include <unordered_set>

#include "cardfile/card_file.h"

namespace quendle::interchange {

namespace {

using cardfile::CardRecord;

bool byName(const CardRecord& a, const CardRecord& b) {
    return a.field(cardfile::Field::Name) < b.field(cardfile::Field::Name);
}

}  // namespace

MergeCounts mergeCards(std::vector<CardRecord>& cards, const std::vector<CardRecord>& incoming) {
    MergeCounts counts;
    // Views into `cards`, which is made large enough first so that they last.
    cards.reserve(cards.size() + incoming.size());
    std::unordered_set<std::string_view> present;
    present.reserve(cards.capacity());
    for (const auto& card : cards) present.insert(card.bytes());
    for (const auto& card : incoming) {
        if (present.contains(card.bytes())) {
            ++counts.alreadyPresent;
            continue;
        }
        cards.push_back(card);
        present.insert(cards.back().bytes());
        ++counts.added;
    }
    // std::string_view compares as unsigned bytes, as the card manager does.
    if (counts.added > 0) std::stable_sort(cards.begin(), cards.end(), byName);
    return counts;
}

MergeCounts mergeIntoCardFile(const std::filesystem::path& name,
                              const std::vector<CardRecord>& incoming) {
    cardfile::CardFile file;
    file.open(name.string());
    std::vector<CardRecord> cards = file.readAll();
    const MergeCounts counts = mergeCards(cards, incoming);
    if (counts.added > 0) file.replaceAll(cards);
    return counts;
}

}  // namespace quendle::interchange
