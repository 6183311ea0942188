#include "interchange/vdir/sync_plan.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <map>
#include <optional>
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
        if (taken[j] || !isCard(cards[j]) || cardfile::trimTrailingSpaces(allButName(cards[j])).empty()) continue;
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

// For each state entry, the card of `cards` that it stands for now, or kNone.
// Within the cards of one name an unchanged card is found first; each other
// entry then pairs with the card it has most fields in common with (the
// first of equals), so a card of a shared name keeps its UID when another of that name is
// changed, added or deleted. A card renamed and nothing else keeps its UID too.
std::vector<std::size_t> matchCards(const std::vector<CardRecord>& cards,
                                    const std::vector<SyncedCard>& state) {
    std::map<std::string_view, std::vector<std::size_t>> cardsByName;
    for (std::size_t j = 0; j < cards.size(); ++j) {
        if (isCard(cards[j])) cardsByName[cards[j].field(Field::Name)].push_back(j);
    }
    std::map<std::string_view, std::vector<std::size_t>> stateByName;
    for (std::size_t i = 0; i < state.size(); ++i) {
        stateByName[state[i].record.field(Field::Name)].push_back(i);
    }
    std::vector<std::size_t> cardOf(state.size(), kNone);
    std::vector<bool> taken(cards.size(), false);
    for (const auto& [name, entries] : stateByName) {
        auto found = cardsByName.find(name);
        if (found == cardsByName.end()) continue;
        const std::vector<std::size_t>& candidates = found->second;
        for (std::size_t i : entries) {
            for (std::size_t j : candidates) {
                if (taken[j] || cards[j] != state[i].record) continue;
                taken[j] = true;
                cardOf[i] = j;
                break;
            }
        }
        // The closest pairs first.
        std::vector<std::tuple<int, std::size_t, std::size_t>> pairs;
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
    Planner(const std::vector<CardRecord>& cards, const std::vector<SyncedCard>& state,
            const std::vector<VdirCard>& vdir, const std::function<std::string()>& newUid)
        : cards_(cards),
          state_(state),
          vdir_(vdir),
          newUid_(newUid),
          vdirTaken_(vdir.size()),
          entries_(cards.size()) {
        for (std::size_t k = 0; k < vdir.size(); ++k) vdirByHref_[vdir[k].href] = k;
    }

    SyncPlan run() {
        std::vector<std::size_t> cardOf = matchCards(cards_, state_);
        std::vector<std::size_t> stateOf(cards_.size(), kNone);
        for (std::size_t i = 0; i < state_.size(); ++i) {
            if (cardOf[i] != kNone) stateOf[cardOf[i]] = i;
        }
        std::vector<std::size_t> addedHere;
        for (std::size_t j = 0; j < cards_.size(); ++j) {
            if (!isCard(cards_[j])) {
                entries_[j] = SyncedCard{{}, {}, 0, cards_[j]};  // not synced: no file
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
        return finish();
    }

private:
    // The vdir file a state entry names, or nullptr when it is gone.
    const VdirCard* fileOf(const SyncedCard& synced) {
        auto found = vdirByHref_.find(synced.href);
        if (found == vdirByHref_.end() || vdirTaken_[found->second]) return nullptr;
        vdirTaken_[found->second] = true;
        return &vdir_[found->second];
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
    void keep(std::size_t j, SyncedCard link) { entries_[j] = std::move(link); }
    void replaceCard(std::size_t j, const VdirCard& file, const std::string& uid) {
        plan_.edit.replace(cards_[j], static_cast<std::int64_t>(j + 1), file.record);
        entries_[j] = linkTo(file, uid);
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
        added_.push_back(linkTo(file, uid));
        plan_.taken.push_back(file.href);
        ++plan_.toCardFile.added;
    }

    static SyncedCard linkTo(const VdirCard& file, const std::string& uid) {
        return {file.href, uid, file.fileHash, file.record, file.stamp};
    }

    // Card j written to a file of its own, as a new card there.
    void writeNew(std::size_t j) {
        std::string uid = newUid_();
        std::string href = hrefForUid(uid);
        plan_.writes.push_back({href, uid, cards_[j], std::nullopt});
        keep(j, {href, uid, 0, cards_[j]});
        ++plan_.toVdir.added;
    }

    // Card j written over the file it was synced with.
    void rewrite(std::size_t j, const SyncedCard& synced) {
        plan_.writes.push_back({synced.href, synced.uid, cards_[j], synced.record});
        keep(j, {synced.href, synced.uid, 0, cards_[j]});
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
            if (vdirTaken_[k] || unnamed(&vdir_[k])) continue;
            newFiles.push_back(k);
            newFilesByCard[vdir_[k].record.bytes()].push_back(k);
        }
        for (std::size_t j : addedHere) {
            auto same = newFilesByCard.find(cards_[j].bytes());
            if (same == newFilesByCard.end() || same->second.empty()) {
                writeNew(j);
                continue;
            }
            const VdirCard& file = vdir_[same->second.front()];
            vdirTaken_[same->second.front()] = true;
            same->second.pop_front();
            keep(j, linkTo(file, uidOf(file)));
        }
        // New cards of one name come in the order of their bytes, not of
        // their files' names, so every card file filled from the same vdir
        // is the same.
        std::stable_sort(newFiles.begin(), newFiles.end(), [&](std::size_t a, std::size_t b) {
            return vdir_[a].record.bytes() < vdir_[b].record.bytes();
        });
        for (std::size_t k : newFiles) {
            if (!vdirTaken_[k]) addCard(vdir_[k], uidOf(vdir_[k]));
        }
    }

    // The card file as the edit leaves it: each card where it was, the new
    // ones after, sorted stably by name, as the rewrite orders them.
    SyncPlan finish() {
        std::vector<SyncedCard*> order;
        order.reserve(entries_.size() + added_.size());
        for (std::optional<SyncedCard>& entry : entries_) {
            if (entry) order.push_back(&*entry);
        }
        for (SyncedCard& entry : added_) order.push_back(&entry);
        std::stable_sort(order.begin(), order.end(), [](const SyncedCard* a, const SyncedCard* b) {
            return a->record.field(Field::Name) < b->record.field(Field::Name);
        });
        plan_.cards.reserve(order.size());
        plan_.state.reserve(order.size());
        for (SyncedCard* entry : order) {
            plan_.cards.push_back(entry->record);
            if (!entry->href.empty()) plan_.state.push_back(std::move(*entry));
        }
        plan_.cardsChanged = !plan_.edit.changes().empty();
        return std::move(plan_);
    }

    const std::vector<CardRecord>& cards_;
    const std::vector<SyncedCard>& state_;
    const std::vector<VdirCard>& vdir_;
    const std::function<std::string()>& newUid_;
    std::unordered_map<std::string_view, std::size_t> vdirByHref_;
    std::vector<bool> vdirTaken_;
    // What each card of the card file becomes, by card number - 1 (none when
    // it goes), and the cards added; a record that is not synced has no file.
    std::vector<std::optional<SyncedCard>> entries_;
    std::vector<SyncedCard> added_;
    SyncPlan plan_;
};

}  // namespace

SyncPlan planSync(const std::vector<CardRecord>& cards, const std::vector<SyncedCard>& state,
                  const std::vector<VdirCard>& vdir, const std::function<std::string()>& newUid) {
    return Planner(cards, state, vdir, newUid).run();
}

}  // namespace quendle::interchange
