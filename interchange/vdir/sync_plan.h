// Keeping a card file and a vdir in step: what the last sync left, what each
// side holds now, and the plan that carries every change to the other side.
// Pure: the caller reads both sides and carries the plan out.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cardfile/card_file_rewrite.h"
#include "cardfile/card_record.h"

namespace quendle::interchange {

// A card as the last sync left it on both sides.
struct SyncedCard {
    std::string href;            // its file's name in the vdir
    std::string uid;             // its vCard UID
    std::uint64_t fileHash = 0;  // of the file's bytes as last written or read
    cardfile::CardRecord record;
    std::uint64_t stamp = 0;  // the file's fileStamp then, 0 when not known
    bool operator==(const SyncedCard&) const = default;
};

// One card file of the vdir as it is now, its UID empty when the file has
// none. One of the same form as a state entry, so that a file the last sync
// left unchanged is its state entry, not a copy of it.
using VdirCard = SyncedCard;

// A vCard file to (re)write with a card, keeping its UID.
struct VcardWrite {
    std::string href;
    std::string uid;
    cardfile::CardRecord record;
    // The card as the file gave it at the last sync, so that only the fields
    // changed since are written over; none for a file new to the vdir.
    std::optional<cardfile::CardRecord> previous;
};

struct SideCounts {
    int added = 0;
    int changed = 0;
    int removed = 0;
    bool operator==(const SideCounts&) const = default;
};

// A card changed on one side and changed or deleted on the other.
struct SyncConflict {
    enum class Kind {
        ChangedOnBoth,      // the card file's card kept, the other added as a second card
        ChangedAndDeleted,  // the change kept and carried back
    };
    Kind kind;
    std::string name;
    bool operator==(const SyncConflict&) const = default;
};

struct SyncPlan {
    // What the card file's rewrite is to do, and the card file afterwards,
    // in name order; records the sync leaves alone (empty and deleted) stay.
    cardfile::CardFileEdit edit;
    std::vector<cardfile::CardRecord> cards;
    bool cardsChanged = false;
    std::vector<VcardWrite> writes;
    std::vector<std::string> removals;  // hrefs
    // The state afterwards, in the order of `cards`. A written file's hash
    // and stamp are known only once it is written: its entry holds 0 until
    // then.
    std::vector<SyncedCard> state;
    // A plan from planSharedSync leaves `cards` and `state` empty and holds
    // the state afterwards here: each entry the last sync's or a vdir file's
    // where the card's entry is that one unchanged, else one of `made`. Such
    // a plan is moved, not copied.
    std::vector<const SyncedCard*> sharedState;
    std::deque<SyncedCard> made;

    SideCounts toCardFile;
    SideCounts toVdir;
    std::vector<SyncConflict> conflicts;
    // The vdir files whose cards came into the card file, added or changed.
    std::vector<std::string> taken;
    // Vdir files whose card has no name: a card file cannot hold them, so
    // they are left alone.
    std::vector<std::string> unnamed;
};

// `cards` is the whole card file, `state` what the last sync left (empty
// before the first), `vdir` every vCard file of the vdir. `newUid` makes a
// UID for a card that has none.
SyncPlan planSync(const std::vector<cardfile::CardRecord>& cards,
                  const std::vector<SyncedCard>& state, const std::vector<VdirCard>& vdir,
                  const std::function<std::string()>& newUid);

// The same plan without a copy of either side: `vdir` is sorted by href, and
// its files and `state` stay alive and unchanged while the plan is in use.
SyncPlan planSharedSync(const std::vector<cardfile::CardRecord>& cards,
                        const std::vector<SyncedCard>& state,
                        const std::vector<const VdirCard*>& vdir,
                        const std::function<std::string()>& newUid);

}  // namespace quendle::interchange
