#include "interchange/vdir/sync_plan.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <span>
#include <string_view>
#include <tuple>
#include <unordered_map>

namespace quendle::interchange {

using cardfile::CardRecord;
using cardfile::Field;
using cardfile::RecordKind;

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

bool isCard(const CardRecord& record) {
    return record.kind() == RecordKind::Live;
}

std::string nameOf(const CardRecord& record) {
    return std::string(cardfile::trimTrailingSpaces(record.field(Field::Name)));
}

// The file name a new card gets in the vdir.
std::string hrefForUid(const std::string& uid) {
    return uid + ".vcf";
}

int fieldsInCommon(const CardRecord& a, const CardRecord& b) {
    int same = 0;
    for (Field f : cardfile::kAllFields) same += a.field(f) == b.field(f) ? 1 : 0;
    return same;
}

// Everything of a card but its name.
std::string_view allButName(const CardRecord& record) {
    return record.bytes().substr(cardfile::widthOf(Field::Name));
}

// A card that only changed its name: an entry left unmatched and a card left
// unmatched that share every other field, when no other of either does,
// are one card renamed, which keeps its file.
void matchRenamed(const std::vector<CardRecord>& cards, const std::vector<SyncedCard>& state,
                  std::vector<std::size_t>& cardOf, std::vector<bool>& taken) {
    constexpr std::size_t kShared = kNone - 1;  // more than one holds these fields
    std::unordered_map<std::string_view, std::size_t> cardWith;
    for (std::size_t j = 0; j < cards.size(); ++j) {
        if (taken[j] || !isCard(cards[j]) ||
            cardfile::trimTrailingSpaces(allButName(cards[j])).empty())
            continue;
        auto [at, added] = cardWith.emplace(allButName(cards[j]), j);
        if (!added) at->second = kShared;
    }
    if (cardWith.empty()) return;
    std::unordered_map<std::string_view, std::size_t> entryWith;
    for (std::size_t i = 0; i < state.size(); ++i) {
        if (cardOf[i] != kNone) continue;
        auto [at, added] = entryWith.emplace(allButName(state[i].record), i);
        if (!added) at->second = kShared;
    }
    for (auto [rest, i] : entryWith) {
        auto found = cardWith.find(rest);
        if (i == kShared || found == cardWith.end() || found->second == kShared) continue;
        cardOf[i] = found->second;
        taken[found->second] = true;
    }
}

// The places of the items `keep` keeps, in the order of their names, each
// name's in their own order.
template <typename NameAt, typename Keep>
std::vector<std::size_t> inNameOrder(std::size_t count, NameAt nameAt, Keep keep) {
    std::vector<std::size_t> order;
    order.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (keep(i)) order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return nameAt(a) < nameAt(b); });
    return order;
}

// For each state entry, the card of `cards` that it stands for now, or kNone.
// Within the cards of one name an unchanged card is found first; each other
// entry then pairs with the card it has most fields in common with (the
// first of equals), so a card of a shared name keeps its UID when another of that name is
// changed, added or deleted. A card renamed and nothing else keeps its UID too.
std::vector<std::size_t> matchCards(const std::vector<CardRecord>& cards,
                                    const std::vector<SyncedCard>& state) {
    auto cardName = [&](std::size_t j) { return cards[j].field(Field::Name); };
    auto entryName = [&](std::size_t i) { return state[i].record.field(Field::Name); };
    const std::vector<std::size_t> cardsByName =
        inNameOrder(cards.size(), cardName, [&](std::size_t j) { return isCard(cards[j]); });
    const std::vector<std::size_t> stateByName =
        inNameOrder(state.size(), entryName, [](std::size_t) { return true; });
    std::vector<std::size_t> cardOf(state.size(), kNone);
    std::vector<bool> taken(cards.size(), false);
    std::vector<std::tuple<int, std::size_t, std::size_t>> pairs;
    auto candidate = cardsByName.begin();
    for (auto group = stateByName.begin(); group != stateByName.end();) {
        const std::string_view name = entryName(*group);
        auto groupEnd = std::find_if(group, stateByName.end(),
                                     [&](std::size_t i) { return entryName(i) != name; });
        std::span<const std::size_t> entries(group, groupEnd);
        group = groupEnd;
        while (candidate != cardsByName.end() && cardName(*candidate) < name) ++candidate;
        auto candidatesEnd = std::find_if(candidate, cardsByName.end(),
                                          [&](std::size_t j) { return cardName(j) != name; });
        std::span<const std::size_t> candidates(candidate, candidatesEnd);
        if (candidates.empty()) continue;
        for (std::size_t i : entries) {
            for (std::size_t j : candidates) {
                if (taken[j] || cards[j] != state[i].record) continue;
                taken[j] = true;
                cardOf[i] = j;
                break;
            }
        }
        // The closest pairs first.
        pairs.clear();
        for (std::size_t i : entries) {
            if (cardOf[i] != kNone) continue;
            for (std::size_t j : candidates) {
                if (!taken[j]) pairs.emplace_back(-fieldsInCommon(cards[j], state[i].record), i, j);
            }
        }
        std::sort(pairs.begin(), pairs.end());
        for (auto [common, i, j] : pairs) {
            if (cardOf[i] != kNone || taken[j]) continue;
            taken[j] = true;
            cardOf[i] = j;
        }
    }
    matchRenamed(cards, state, cardOf, taken);
    return cardOf;
}

class Planner {
public:
    // `vdir` is sorted by href.
    Planner(const std::vector<CardRecord>& cards, const std::vector<SyncedCard>& state,
            const std::vector<const VdirCard*>& vdir, const std::function<std::string()>& newUid)
        : cards_(cards),
          state_(state),
          vdir_(vdir),
          newUid_(newUid),
          vdirTaken_(vdir.size()),
          entries_(cards.size()) {}

    SyncPlan run(bool copies) {
        std::vector<std::size_t> cardOf = matchCards(cards_, state_);
        std::vector<std::size_t> stateOf(cards_.size(), kNone);
        for (std::size_t i = 0; i < state_.size(); ++i) {
            if (cardOf[i] != kNone) stateOf[cardOf[i]] = i;
        }
        std::vector<std::size_t> addedHere;
        for (std::size_t j = 0; j < cards_.size(); ++j) {
            if (!isCard(cards_[j])) {
                entries_[j] = {&cards_[j], nullptr};  // not synced: no file
            } else if (stateOf[j] == kNone) {
                addedHere.push_back(j);
            } else {
                keptHere(j, state_[stateOf[j]]);
            }
        }
        for (std::size_t i = 0; i < state_.size(); ++i) {
            if (cardOf[i] == kNone) deletedHere(state_[i]);
        }
        addNewCards(addedHere);
        return finish(copies);
    }

private:
    // The vdir file a state entry names, or nullptr when it is gone.
    const VdirCard* fileOf(const SyncedCard& synced) {
        auto found = std::lower_bound(
            vdir_.begin(), vdir_.end(), synced.href,
            [](const VdirCard* file, const std::string& href) { return file->href < href; });
        if (found == vdir_.end() || (*found)->href != synced.href) return nullptr;
        auto k = static_cast<std::size_t>(found - vdir_.begin());
        if (vdirTaken_[k]) return nullptr;
        vdirTaken_[k] = true;
        return *found;
    }

    // A file whose card has no name (any more) is left alone and reported.
    bool unnamed(const VdirCard* file) {
        if (file == nullptr || isCard(file->record)) return false;
        plan_.unnamed.push_back(file->href);
        return true;
    }

    static bool changedThere(const SyncedCard& synced, const VdirCard& file) {
        return file.fileHash != synced.fileHash && file.record != synced.record;
    }

    // What each card of the card file becomes.
    void keep(std::size_t j, const SyncedCard* link) { entries_[j] = {&link->record, link}; }
    void replaceCard(std::size_t j, const VdirCard& file, const std::string& uid) {
        plan_.edit.replace(cards_[j], static_cast<std::int64_t>(j + 1), file.record);
        keep(j, linkTo(file, uid));
        plan_.taken.push_back(file.href);
        ++plan_.toCardFile.changed;
    }
    void removeCard(std::size_t j) {
        plan_.edit.remove(cards_[j], static_cast<std::int64_t>(j + 1));
        ++plan_.toCardFile.removed;
    }
    // A new card from a vdir file, after the cards of its name.
    void addCard(const VdirCard& file, const std::string& uid) {
        plan_.edit.add(file.record);
        const SyncedCard* link = linkTo(file, uid);
        added_.push_back({&link->record, link});
        plan_.taken.push_back(file.href);
        ++plan_.toCardFile.added;
    }

    // The entry of a card synced with `file`: the file itself when its UID
    // is the one kept.
    const SyncedCard* linkTo(const VdirCard& file, const std::string& uid) {
        if (file.uid == uid) return &file;
        return made({file.href, uid, file.fileHash, file.record, file.stamp});
    }
    const SyncedCard* made(SyncedCard&& entry) {
        plan_.made.push_back(std::move(entry));
        return &plan_.made.back();
    }

    // Card j written to a file of its own, as a new card there.
    void writeNew(std::size_t j) {
        std::string uid = newUid_();
        std::string href = hrefForUid(uid);
        plan_.writes.push_back({href, uid, cards_[j], std::nullopt});
        keep(j, made({href, uid, 0, cards_[j]}));
        ++plan_.toVdir.added;
    }

    // Card j written over the file it was synced with.
    void rewrite(std::size_t j, const SyncedCard& synced) {
        plan_.writes.push_back({synced.href, synced.uid, cards_[j], synced.record});
        keep(j, made({synced.href, synced.uid, 0, cards_[j]}));
    }

    void conflict(SyncConflict::Kind kind, const CardRecord& card) {
        plan_.conflicts.push_back({kind, nameOf(card)});
    }

    void keptHere(std::size_t j, const SyncedCard& synced) {
        const CardRecord& card = cards_[j];
        bool changedHere = card != synced.record;
        const VdirCard* file = fileOf(synced);
        bool lostItsName = unnamed(file);
        if (file == nullptr || lostItsName) {
            if (!changedHere) {
                removeCard(j);
                return;
            }
            // Changed here, gone there: the change is kept and goes back,
            // never over a file that is still there.
            conflict(SyncConflict::Kind::ChangedAndDeleted, card);
            if (lostItsName) {
                writeNew(j);
            } else {
                rewrite(j, synced);
                ++plan_.toVdir.added;
            }
            return;
        }
        if (!changedThere(synced, *file)) {
            if (changedHere) {
                rewrite(j, synced);
                ++plan_.toVdir.changed;
            } else {
                keep(j, linkTo(*file, synced.uid));
            }
        } else if (!changedHere) {
            replaceCard(j, *file, synced.uid);
        } else if (card == file->record) {
            keep(j, linkTo(*file, synced.uid));  // the same change on both sides
        } else {
            // Changed on both sides: this side's card stays and gets a file
            // of its own; the other side's file stays and becomes a second
            // card.
            conflict(SyncConflict::Kind::ChangedOnBoth, card);
            writeNew(j);
            addCard(*file, synced.uid);
        }
    }

    void deletedHere(const SyncedCard& synced) {
        const VdirCard* file = fileOf(synced);
        if (file == nullptr || unnamed(file)) return;
        if (!changedThere(synced, *file)) {
            plan_.removals.push_back(file->href);
            ++plan_.toVdir.removed;
            return;
        }
        // Deleted here, changed there: the change is kept and comes back.
        conflict(SyncConflict::Kind::ChangedAndDeleted, file->record);
        addCard(*file, synced.uid);
    }

    // A file without a UID gets one when this side first rewrites it.
    std::string uidOf(const VdirCard& file) { return file.uid.empty() ? newUid_() : file.uid; }

    // Cards new on this side and files new on the other. A new card equal to
    // a new file (both sides filled from the same contacts) is paired with
    // it rather than copied both ways.
    void addNewCards(const std::vector<std::size_t>& addedHere) {
        std::vector<std::size_t> newFiles;
        std::unordered_map<std::string_view, std::deque<std::size_t>> newFilesByCard;
        for (std::size_t k = 0; k < vdir_.size(); ++k) {
            if (vdirTaken_[k] || unnamed(vdir_[k])) continue;
            newFiles.push_back(k);
            newFilesByCard[vdir_[k]->record.bytes()].push_back(k);
        }
        for (std::size_t j : addedHere) {
            auto same = newFilesByCard.find(cards_[j].bytes());
            if (same == newFilesByCard.end() || same->second.empty()) {
                writeNew(j);
                continue;
            }
            const VdirCard& file = *vdir_[same->second.front()];
            vdirTaken_[same->second.front()] = true;
            same->second.pop_front();
            keep(j, linkTo(file, uidOf(file)));
        }
        // New cards of one name come in the order of their bytes, not of
        // their files' names, so every card file filled from the same vdir
        // is the same.
        std::stable_sort(newFiles.begin(), newFiles.end(), [&](std::size_t a, std::size_t b) {
            return vdir_[a]->record.bytes() < vdir_[b]->record.bytes();
        });
        for (std::size_t k : newFiles) {
            if (!vdirTaken_[k]) addCard(*vdir_[k], uidOf(*vdir_[k]));
        }
    }

    // The card file as the edit leaves it: each card where it was, the new
    // ones after, sorted stably by name, as the rewrite orders them. With
    // `copies`, the plan's cards and state are filled; else its shared state.
    SyncPlan finish(bool copies) {
        std::vector<const Entry*> order;
        order.reserve(entries_.size() + added_.size());
        for (const Entry& entry : entries_) {
            if (entry.record != nullptr) order.push_back(&entry);
        }
        for (const Entry& entry : added_) order.push_back(&entry);
        std::stable_sort(order.begin(), order.end(), [](const Entry* a, const Entry* b) {
            return a->record->field(Field::Name) < b->record->field(Field::Name);
        });
        if (copies) {
            plan_.cards.reserve(order.size());
            plan_.state.reserve(order.size());
        } else {
            plan_.sharedState.reserve(order.size());
        }
        for (const Entry* entry : order) {
            if (copies) plan_.cards.push_back(*entry->record);
            if (entry->link == nullptr) continue;
            if (copies) {
                plan_.state.push_back(*entry->link);
            } else {
                plan_.sharedState.push_back(entry->link);
            }
        }
        if (copies) plan_.made.clear();
        plan_.cardsChanged = !plan_.edit.changes().empty();
        return std::move(plan_);
    }

    // What a card of the card file becomes: its record, and its state
    // entry when it is synced; no record when it goes.
    struct Entry {
        const CardRecord* record = nullptr;
        const SyncedCard* link = nullptr;
    };

    const std::vector<CardRecord>& cards_;
    const std::vector<SyncedCard>& state_;
    const std::vector<const VdirCard*>& vdir_;
    const std::function<std::string()>& newUid_;
    std::vector<bool> vdirTaken_;
    // What each card of the card file becomes, by card number - 1, and the
    // cards added.
    std::vector<Entry> entries_;
    std::vector<Entry> added_;
    SyncPlan plan_;
};

}  // namespace

SyncPlan planSync(const std::vector<CardRecord>& cards, const std::vector<SyncedCard>& state,
                  const std::vector<VdirCard>& vdir, const std::function<std::string()>& newUid) {
    std::vector<const VdirCard*> files;
    files.reserve(vdir.size());
    for (const VdirCard& file : vdir) files.push_back(&file);
    std::stable_sort(files.begin(), files.end(),
                     [](const VdirCard* a, const VdirCard* b) { return a->href < b->href; });
    return Planner(cards, state, files, newUid).run(true);
}

SyncPlan planSharedSync(const std::vector<CardRecord>& cards, const std::vector<SyncedCard>& state,
                        const std::vector<const VdirCard*>& vdir,
                        const std::function<std::string()>& newUid) {
    return Planner(cards, state, vdir, newUid).run(false);
}

}  // namespace quendle::interchange
