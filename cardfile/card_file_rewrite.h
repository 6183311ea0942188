// The one write path of card files. Every change of a card file (adding,
// changing and removing cards, the sort, the pack, merging in a batch of new
// cards) is one rewrite: the new file is written in one pass beside the card
// file, flushed to disk, renamed over it and the directory flushed. At every
// moment the file on disk is the old one or the complete new one; on any
// failure the old bytes stay exactly and nothing is left beside them.
//
// A rewrite copies the runs of records it leaves unchanged in large blocks
// (in the kernel where it can) and never holds the file in memory, so long
// as the card file is in name order, as every program that writes it keeps
// it. A file found out of order (written by hand, say) is put in order once,
// in memory, as the old sort did.
//
// Use: open the card file through openForChange() (open_for_change.h), which
// holds its lock from before the cards that the edit names are read; keep
// it until the rewrite returns.
//
//     OpenCardFile file = openForChange(name, kUtilityChange);
//     CardFileEdit edit;
//     for (const CardRecord& card : sortedBatch) edit.add(card);
//     int newFd = rewriteInNameOrder(file.fd.get(), file.path, edit, SourceOrder::Unknown);
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "cardfile/card_batch.h"
#include "cardfile/card_record.h"
#include "platform/os/error.h"

namespace quendle::cardfile {

// What one rewrite does to the cards of a file. Cards are named by their
// bytes and the card number they were seen at, so an edit made on a file
// that someone replaced meanwhile still finds its cards (or finds them gone).
class CardFileEdit {
public:
    // A new card, placed after every card of the same name and after the
    // cards added before it in this edit: where appending the cards one by
    // one and sorting the file stably by name would put it.
    void add(const CardRecord& card);
    // The card `old`, seen as card `seenAt`, takes the bytes `updated` and
    // goes where writing it in place and sorting stably would move it. When
    // the file holds no card of the bytes `old` any more, `updated` is added
    // as a new card, so the change typed is not lost.
    void replace(const CardRecord& old, std::int64_t seenAt, const CardRecord& updated);
    // The card `old`, seen as card `seenAt`, is left out; nothing when it is
    // no longer there.
    void remove(const CardRecord& old, std::int64_t seenAt);
    // Every empty record (first byte a space) and deleted card (first byte
    // "~") is left out too, as the pack utility leaves them out.
    void dropEmptyAndDeleted() { pack_ = true; }
    // Room for `count` changes of one card each, for a caller that knows
    // how many are coming.
    void reserve(std::size_t count) { changes_.reserve(count); }
    // A large batch of new cards, taken over as they lie: the cards of
    // `cards` become the edit's own store, at places 0 on, for an edit that
    // holds no card yet. Each is then added, or not, by its place.
    void adoptStore(CardBatch&& cards);
    void addStored(std::size_t at) { changes_.push_back({kNoCard, 0, at}); }

    // A change names its cards by their place in the edit's own store, each
    // card held once: a large batch is not copied again by what plans it.
    static constexpr std::size_t kNoCard = static_cast<std::size_t>(-1);
    struct Change {
        // The card taken out or replaced; kNoCard for an added card.
        std::size_t old = kNoCard;
        std::int64_t seenAt = 0;
        // The card put in; kNoCard for a removal.
        std::size_t updated = kNoCard;
    };
    const std::vector<Change>& changes() const { return changes_; }
    // The card a change names; null for kNoCard.
    const CardRecord* card(std::size_t at) const { return at == kNoCard ? nullptr : &cards_[at]; }
    bool packs() const { return pack_; }

private:
    std::size_t store(const CardRecord& card) {
        cards_.add(card);
        return cards_.size() - 1;
    }

    std::vector<Change> changes_;
    CardBatch cards_;  // cards stay where they are as the store grows
    bool pack_ = false;
};

enum class SourceOrder {
    // Not known: the rewrite checks the names as it copies the cards, and
    // at a card out of order begins again, sorting in memory.
    Unknown,
    // The caller knows the file is in name order (it wrote it so itself
    // and it has not changed since).
    ByName,
};

// Where a rewrite failed, for callers that report the step.
enum class RewriteStep { MakeCopy, WriteCopy, ReadCardFile, Replace };

class RewriteFailure : public platform::Error {
public:
    RewriteFailure(RewriteStep step, const platform::Error& cause)
        : platform::Error(cause), step_(step) {}
    RewriteStep step() const { return step_; }

private:
    RewriteStep step_;
};

// Writes the card file read from the descriptor `source` with `edit` applied,
// in name order, in place of the card file `target` (the path as it lies on
// disk). The card manager's rules for the file's end hold: a last fragment of
// 76 bytes or more is a card (completed with spaces), a shorter one is not
// and is left out. Returns a descriptor open on the new file, which the
// caller closes. Throws RewriteFailure; the old file is then untouched.
int rewriteInNameOrder(int source, const std::filesystem::path& target, const CardFileEdit& edit,
                       SourceOrder order);

// The pack: the file read from `source` without its empty and deleted
// records, the others byte for byte in their order, in place of `target`.
// An incomplete record at the end is dropped. Throws RewriteFailure.
void packInFileOrder(int source, const std::filesystem::path& target);

// An empty card file in place of `target`, a card file not there yet.
// Throws RewriteFailure.
void writeEmptyCardFile(const std::filesystem::path& target);

// Whether the card file read from `source` is in name order (the 30-byte
// names never decrease), read in one pass with a small buffer.
bool inNameOrder(int source);

}  // namespace quendle::cardfile
