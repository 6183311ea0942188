#include "interchange/card_merge.h"

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "cardfile/card_file_rewrite.h"
#include "cardfile/open_for_change.h"
#include "cardfile/record_reader.h"
#include "platform/os/owned_fd.h"

namespace quendle::interchange {

namespace {

using cardfile::CardRecord;

std::size_t hashOf(const CardRecord& card) {
    return std::hash<std::string_view>{}(card.bytes());
}

// The cards of a card file known by a hash of their bytes, so that a card
// already there is found without holding the file in memory; a hash that
// matches is checked against the card itself.
class CardsPresent {
public:
    explicit CardsPresent(int fd) : fd_(fd) {
        cardfile::RecordReader reader(fd);
        CardRecord card;
        std::int64_t number = 0;
        cardfile::RecordReader::Status status;
        while ((status = reader.next(card)) == cardfile::RecordReader::Status::Record) {
            byHash_.emplace(hashOf(card), number++);
        }
        if (status == cardfile::RecordReader::Status::Failed) {
            throw platform::errorFromErrno(reader.error(), "card file");
        }
    }

    bool contains(const CardRecord& card) const {
        // A new card file, the usual import, costs no hashing.
        if (byHash_.empty()) return false;
        auto [first, last] = byHash_.equal_range(hashOf(card));
        for (auto it = first; it != last; ++it) {
            if (cardAt(it->second) == card) return true;
        }
        return false;
    }

private:
    CardRecord cardAt(std::int64_t number) const { return cardfile::readCardAt(fd_, number); }

    int fd_;
    std::unordered_multimap<std::size_t, std::int64_t> byHash_;
};

// The cards added so far, found by a hash of their bytes: an open table of
// places in the edit's store, at least twice as large as the cards it can
// be given, so that a look-up touches one or two slots side by side.
class AddedCards {
public:
    AddedCards(const cardfile::CardFileEdit& edit, std::size_t most) : edit_(edit) {
        std::size_t size = 16;
        while (size < 2 * most) size *= 2;
        slots_.assign(size, Slot{});
        mask_ = size - 1;
    }

    bool contains(const CardRecord& card, std::size_t hash) const {
        const auto tag = static_cast<std::uint32_t>(hash >> 32);
        for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (slot.place == 0) return false;
            if (slot.tag == tag && *edit_.card(slot.place - 1) == card) return true;
        }
    }

    // The card at `place` in the edit's store, not there yet.
    void insert(std::size_t hash, std::size_t place) {
        std::size_t i = hash & mask_;
        while (slots_[i].place != 0) i = (i + 1) & mask_;
        slots_[i] = {static_cast<std::uint32_t>(hash >> 32), static_cast<std::uint32_t>(place + 1)};
    }

    // Brings the slot of `hash` near, for a look-up a few cards on: the
    // table is far larger than the caches, and a card's slot is anywhere.
    void prefetch(std::size_t hash) const { __builtin_prefetch(&slots_[hash & mask_]); }

private:
    struct Slot {
        std::uint32_t tag = 0;    // the hash's high half, to pass most cards unread
        std::uint32_t place = 0;  // in the edit's store, from 1; 0 for none
    };

    const cardfile::CardFileEdit& edit_;
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
};

}  // namespace

MergeCounts mergeIntoCardFile(const std::filesystem::path& name, cardfile::CardBatch incoming) {
    const cardfile::OpenCardFile file =
        cardfile::openForChange(name.string(), cardfile::kUtilityChange);
    const int sourceFd = file.fd.get();

    MergeCounts counts;
    cardfile::CardFileEdit edit;
    const std::size_t count = incoming.size();
    // The batch becomes the edit's store as it lies; each card is added by
    // its place, or counted as there already.
    edit.adoptStore(std::move(incoming));
    edit.reserve(count);
    {
        const CardsPresent present(sourceFd);
        AddedCards added(edit, count);
        // Each card's hash is made a few cards ahead, and its slot fetched.
        constexpr std::size_t kAhead = 16;
        std::array<std::size_t, kAhead> hashes{};
        const auto hashAhead = [&](std::size_t at) {
            if (at >= count) return;
            hashes[at % kAhead] = hashOf(*edit.card(at));
            added.prefetch(hashes[at % kAhead]);
        };
        for (std::size_t at = 0; at < kAhead; ++at) hashAhead(at);
        for (std::size_t at = 0; at < count; ++at) {
            const std::size_t hash = hashes[at % kAhead];
            hashAhead(at + kAhead);
            const CardRecord& card = *edit.card(at);
            if (present.contains(card) || added.contains(card, hash)) {
                ++counts.alreadyPresent;
            } else {
                edit.addStored(at);
                added.insert(hash, at);
                ++counts.added;
            }
        }
    }
    if (counts.added > 0) {
        platform::OwnedFd written(cardfile::rewriteInNameOrder(sourceFd, file.path, edit,
                                                               cardfile::SourceOrder::Unknown));
    } else if (!file.existed) {
        // Nothing to write but the card file named, made as an empty one.
        cardfile::writeEmptyCardFile(file.path);
    }
    return counts;
}

}  // namespace quendle::interchange
