#include "interchange/card_sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <deque>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "cardfile/card_file_rewrite.h"
#include "cardfile/open_for_change.h"
#include "cardfile/record_reader.h"
#include "cardfile/stale_temporaries.h"
#include "interchange/formats/foreign_card_file.h"
#include "interchange/formats/vcard/card_uid.h"
#include "interchange/formats/vcard/vcard.h"
#include "interchange/formats/vcard/vcard_update.h"
#include "interchange/summary.h"
#include "interchange/text/card_text.h"
#include "interchange/text/file_text.h"
#include "interchange/text/text_scan.h"
#include "interchange/vdir/sync_plan.h"
#include "interchange/vdir/sync_state.h"
#include "interchange/vdir/vdir.h"
#include "platform/os/error.h"
#include "platform/os/owned_fd.h"
#include "platform/screen/cp437.h"
#include "platform/screen/cp437_encoder.h"

namespace quendle::interchange {

namespace fs = std::filesystem;

namespace {

// A reason to stop the sync, reported as it stands.
class Refusal : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A vdir file read, its card with what its mapping could not keep.
struct ReadFile {
    VdirCard card;
    MappingCounts counts;
    std::string losses;  // when asked for
};

// The vdir's files: each one the last sync left unchanged is its state
// entry, the others are read.
struct VdirContents {
    std::deque<ReadFile> read;
    std::vector<const VdirCard*> files;  // every file, sorted by href
    std::unordered_map<std::string_view, const ReadFile*> readByHref;

    const VdirCard* find(std::string_view href) const {
        auto found = std::lower_bound(
            files.begin(), files.end(), href,
            [](const VdirCard* file, std::string_view name) { return file->href < name; });
        return found == files.end() || (*found)->href != href ? nullptr : *found;
    }
    // None for a file taken from the state: nothing of it was lost now.
    const ReadFile* readOf(std::string_view href) const {
        auto found = readByHref.find(href);
        return found == readByHref.end() ? nullptr : found->second;
    }
};

// A file whose stamp is the one the last sync left is as that sync left it:
// its card is taken from the state, unread.
VdirContents readVdir(const fs::path& vdir, const SyncState& state, bool verbose) {
    std::unordered_map<std::string_view, const SyncedCard*> synced;
    synced.reserve(state.cards.size());
    for (const SyncedCard& card : state.cards) synced.emplace(card.href, &card);
    VdirContents contents;
    VdirListing listing = listVdir(vdir);
    removePendingFiles(vdir, listing.pending);
    if (listing.replacements) cardfile::removeStaleTemporaries(vdir);
    contents.files.reserve(listing.cards.size());
    for (VcardFileName& listed : listing.cards) {
        auto known = synced.find(listed.name);
        if (known != synced.end() && known->second->stamp == listed.stamp) {
            contents.files.push_back(known->second);
            continue;
        }
        fs::path path = vdir / listed.name;
        FileText file(path);
        std::string_view bytes = file.text();
        std::vector<ImportedCard> cards = readVcards(bytes, path.string());
        if (cards.size() != 1) {
            throw Refusal(path.string() + ": holds " + std::to_string(cards.size()) +
                          " cards; a vdir file holds one");
        }
        ReadFile& read = contents.read.emplace_back();
        read.counts = cards[0].counts;
        if (verbose) read.losses = lossesOf(cards[0]);
        read.card = {std::move(listed.name), std::move(cards[0].uid), contentHash(bytes),
                     cards[0].record, listed.stamp};
        contents.files.push_back(&read.card);
        contents.readByHref.emplace(read.card.href, &read);
    }
    return contents;
}

SyncState readState(const fs::path& vdir) {
    fs::path path = vdir / kSyncStateName;
    std::error_code ec;
    if (!fs::exists(path, ec)) return {};
    return parseSyncState(FileText(path).text(), path.string());
}

void prepareVdir(const fs::path& vdir) {
    std::error_code ec;
    fs::create_directories(vdir, ec);
    if (ec) throw platform::errorFromErrno(ec.value(), vdir.string());
    if (!fs::is_directory(vdir, ec)) throw platform::errorFromErrno(ENOTDIR, vdir.string());
}

// A file changed since it was read (a vdir tool at work beside us) is neither
// written over nor removed: the next sync sees the change.
std::string unchangedSinceRead(const fs::path& vdir, const std::string& href,
                               std::uint64_t seenHash) {
    fs::path path = vdir / href;
    FileText file(path);
    if (contentHash(file.text()) != seenHash) {
        throw Refusal(path.string() + ": changed during the sync; sync again");
    }
    return std::string(file.text());
}

// The bytes of a card's file. A file that is there takes only the fields
// changed since the last sync.
std::string writtenOver(const fs::path& vdir, const VcardWrite& write, const VdirContents& seen,
                        std::time_t now) {
    const VdirCard* old = seen.find(write.href);
    if (old == nullptr) return newVcard(write.record, write.uid, now);
    return updatedVcard(unchangedSinceRead(vdir, write.href, old->fileHash),
                        write.previous.value_or(old->record), write.record, write.uid, now);
}

// The card file as it is, read under its lock through the descriptor the
// open handed out; one that is missing reads as empty and is made so. A
// last fragment of 76 bytes or more is a card, as the card manager counts it.
std::vector<cardfile::CardRecord> cardsOf(const cardfile::OpenCardFile& file) {
    std::vector<cardfile::CardRecord> cards;
    cards.reserve(static_cast<std::size_t>(
        cardfile::cardCountForLength(static_cast<std::uint64_t>(file.seen.st_size))));
    // From the start, whatever was read or written through the descriptor.
    if (::lseek(file.fd.get(), 0, SEEK_SET) != 0) platform::throwErrno(file.path.string());
    cardfile::RecordReader reader(file.fd.get(), cardfile::RecordReader::LastFragment::Counted);
    cardfile::CardRecord card;
    cardfile::RecordReader::Status status;
    while ((status = reader.next(card)) == cardfile::RecordReader::Status::Record) {
        cards.push_back(card);
    }
    if (status == cardfile::RecordReader::Status::Failed) {
        throw platform::errorFromErrno(reader.error(), file.path.string());
    }
    return cards;
}

void writeCardFile(const cardfile::OpenCardFile& file, const SyncPlan& plan) {
    if (!plan.cardsChanged) {
        if (!file.existed) cardfile::writeEmptyCardFile(file.path);
        return;
    }
    platform::OwnedFd written(cardfile::rewriteInNameOrder(file.fd.get(), file.path, plan.edit,
                                                           cardfile::SourceOrder::Unknown));
}

// Before a sync, a card whose name begins with blanks (which the pack would
// drop as an empty card) has them dropped in the card file, as Add and Modify
// drop them now; a card with no name at all stays out of the sync and is
// named by its place. Returns whether the card file was rewritten.
// The file is read from then on through the new file's descriptor.
bool settleNames(cardfile::OpenCardFile& file, const std::vector<cardfile::CardRecord>& cards,
                 const fs::path& named, std::ostream& err) {
    cardfile::CardFileEdit edit;
    bool unblanked = false;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const cardfile::CardRecord& card = cards[i];
        const auto place = static_cast<std::int64_t>(i + 1);
        if (isNameless(card)) {
            err << "cardport: " << named.string() << ": card " << place << ": no name, left out\n";
        } else if (card.kind() == cardfile::RecordKind::Empty &&
                   !isBlank(card.field(cardfile::Field::Name))) {
            edit.replace(card, place, withNameUnblanked(card));
            unblanked = true;
        }
    }
    if (!unblanked) return false;
    file.fd = platform::OwnedFd(cardfile::rewriteInNameOrder(file.fd.get(), file.path, edit,
                                                             cardfile::SourceOrder::Unknown));
    if (::fstat(file.fd.get(), &file.seen) != 0) platform::throwErrno(file.path.string());
    return true;
}

// The state as the sync leaves it: the entries changed appended to the file,
// or, when that has grown long, the file written afresh.
void writeState(const fs::path& vdir, const std::string& cardFile,
                const std::vector<const SyncedCard*>& cards, const SyncState& last) {
    std::error_code ec;
    if (last.cardFile != cardFile || !fs::exists(vdir / kSyncStateName, ec)) {
        replaceFile(vdir, std::string(kSyncStateName), formatSyncState(cardFile, cards));
        return;
    }
    std::unordered_map<std::string_view, const SyncedCard*> before;
    before.reserve(last.cards.size());
    for (const SyncedCard& card : last.cards) before.emplace(card.href, &card);
    std::vector<const SyncedCard*> set;
    for (const SyncedCard* card : cards) {
        auto found = before.find(card->href);
        if (found == before.end()) {
            set.push_back(card);
            continue;
        }
        if (found->second != card && *found->second != *card) set.push_back(card);
        before.erase(found);
    }
    std::vector<std::string_view> removed;
    for (const auto& [href, card] : before) removed.push_back(href);
    const std::size_t changes = set.size() + removed.size();
    if (changes == 0) return;
    if (last.appended + changes > std::max<std::size_t>(64, cards.size() / 8)) {
        replaceFile(vdir, std::string(kSyncStateName), formatSyncState(cardFile, cards));
    } else {
        appendToFile(vdir, std::string(kSyncStateName), formatSyncChanges(set, removed));
    }
}

// Carries out the plan: the card file, then the vdir, then the state.
void carryOut(SyncPlan& plan, const cardfile::OpenCardFile& cardFile, const fs::path& vdir,
              const VdirContents& seen, const SyncState& lastState) {
    writeCardFile(cardFile, plan);
    // Each file written: the hash of its bytes and its stamp.
    std::unordered_map<std::string, std::pair<std::uint64_t, std::uint64_t>> written;
    FileReplacements replacements(vdir);
    const std::time_t now = std::time(nullptr);
    for (const VcardWrite& write : plan.writes) {
        std::string bytes = writtenOver(vdir, write, seen, now);
        written[write.href] = {
            contentHash(bytes),
            replacements.add(write.href, bytes, seen.find(write.href) != nullptr)};
    }
    replacements.commit();
    for (const std::string& href : plan.removals) {
        unchangedSinceRead(vdir, href, seen.find(href)->fileHash);
        fs::path path = vdir / href;
        if (::unlink(path.c_str()) != 0) platform::throwErrno(path.string());
    }
    // The entries of the files written were made by the plan; any other of
    // such a file's name is made afresh.
    for (SyncedCard& made : plan.made) {
        auto found = written.find(made.href);
        if (found != written.end()) std::tie(made.fileHash, made.stamp) = found->second;
    }
    for (const SyncedCard*& synced : plan.sharedState) {
        auto found = written.find(synced->href);
        if (found == written.end() || std::pair(synced->fileHash, synced->stamp) == found->second) {
            continue;
        }
        SyncedCard& made = plan.made.emplace_back(*synced);
        std::tie(made.fileHash, made.stamp) = found->second;
        synced = &made;
    }
    writeState(vdir, cardFile.path.string(), plan.sharedState, lastState);
}

// A line for each card carried: into the card file (with what its file held
// that the card could not), into the vdir, or out of either.
void reportCards(const SyncPlan& plan, const VdirContents& vdir, const SyncState& lastState,
                 const fs::path& cardPath, const fs::path& vdirPath,
                 const platform::Cp437Encoder& shown, std::ostream& err) {
    std::unordered_map<std::string_view, const SyncedCard*> before;
    for (const SyncedCard& card : lastState.cards) before.emplace(card.href, &card);
    auto nameOf = [&](const cardfile::CardRecord& record) {
        return shown.encode(cardfile::trimTrailingSpaces(record.field(cardfile::Field::Name)));
    };
    const std::string cardFile = cardPath.string();
    for (const std::string& href : plan.taken) {
        const ReadFile* read = vdir.readOf(href);
        err << "cardport: " << (vdirPath / href).string() << ": " << nameOf(vdir.find(href)->record)
            << (before.contains(href) ? ": changed in " : ": added to ") << cardFile;
        if (read != nullptr && !read->losses.empty()) err << "; " << read->losses;
        err << "\n";
    }
    for (const VcardWrite& write : plan.writes) {
        err << "cardport: " << nameOf(write.record)
            << (write.previous ? ": changed in " : ": added to ")
            << (vdirPath / write.href).string() << "\n";
    }
    for (const std::string& href : plan.removals) {
        err << "cardport: " << nameOf(before.at(href)->record) << ": removed from "
            << (vdirPath / href).string() << "\n";
    }
    std::unordered_map<std::string_view, bool> kept;
    for (const SyncedCard* card : plan.sharedState) kept.emplace(card->href, true);
    for (const std::string& href : plan.removals) kept.emplace(href, true);
    for (const SyncedCard& card : lastState.cards) {
        if (!kept.contains(card.href)) {
            err << "cardport: " << nameOf(card.record) << ": removed from " << cardFile << "\n";
        }
    }
}

void report(const SyncPlan& plan, const VdirContents& vdir, const fs::path& cardPath,
            const fs::path& vdirPath, const platform::Cp437Encoder& shown, std::ostream& err) {
    auto side = [&](const fs::path& name, const SideCounts& counts) {
        err << "cardport: " << name.string() << ": " << counted(counts.added, "card", "cards")
            << " added, " << counts.changed << " changed, " << counts.removed << " removed\n";
    };
    side(cardPath, plan.toCardFile);
    side(vdirPath, plan.toVdir);
    MappingCounts taken;
    for (const std::string& href : plan.taken) {
        if (const ReadFile* read = vdir.readOf(href)) taken += read->counts;
    }
    err << "cardport: " << describeLosses(taken) << '\n';
    for (const SyncConflict& conflict : plan.conflicts) {
        err << "cardport: conflict: " << shown.encode(conflict.name) << ": "
            << (conflict.kind == SyncConflict::Kind::ChangedOnBoth
                    ? "changed on both sides; the card file's card is kept and the other "
                      "added as a second card"
                    : "changed on one side and deleted on the other; the changed card is kept")
            << "\n";
    }
    for (const std::string& href : plan.unnamed) {
        err << "cardport: " << (vdirPath / href).string()
            << ": a card without a name, left alone\n";
    }
}

}  // namespace

int syncCardFile(std::string_view cardFileName, const fs::path& vdir, bool verbose,
                 std::ostream& err) {
    const fs::path named = cardfile::cardFileNamed(cardFileName);
    if (named.empty()) throw Refusal("no card file named");
    refuseForeignCardFile(named);
    prepareVdir(vdir);
    SyncState state = readState(vdir);
    // Opened, locked and read before anything is written; a pairing refused
    // leaves the card file as it was.
    cardfile::OpenCardFile cardFile = cardfile::openNamedForChange(named, cardfile::kUtilityChange);
    const std::string absoluteCardPath = cardFile.path.string();
    if (!state.cardFile.empty() && state.cardFile != absoluteCardPath) {
        throw Refusal(vdir.string() + " is kept in step with " + state.cardFile + ", not with " +
                      absoluteCardPath + " (remove " + (vdir / kSyncStateName).string() +
                      " to pair them afresh)");
    }
    if (!cardFile.existed && !state.cards.empty()) {
        // An empty card file would take every card off the other side.
        throw Refusal(named.string() + ": the card file is gone; " + vdir.string() +
                      " was kept in step with it");
    }
    VdirContents contents = readVdir(vdir, state, verbose);
    if (contents.files.empty() && !state.cards.empty()) {
        // A vdir emptied by mistake would empty the card file.
        throw Refusal(vdir.string() + " holds no cards, where the last sync left " +
                      counted(static_cast<std::int64_t>(state.cards.size()), "card", "cards") +
                      " (remove " + (vdir / kSyncStateName).string() + " to sync afresh)");
    }
    // Only a sync that goes ahead settles the names in the card file.
    std::vector<cardfile::CardRecord> cards = cardsOf(cardFile);
    if (settleNames(cardFile, cards, named, err)) cards = cardsOf(cardFile);
    SyncPlan plan = planSharedSync(cards, state.cards, contents.files, randomUuid);
    carryOut(plan, cardFile, vdir, contents, state);
    const auto shown = platform::Cp437Encoder::forLocale();
    if (verbose) reportCards(plan, contents, state, named, vdir, shown, err);
    report(plan, contents, named, vdir, shown, err);
    return 0;
}

}  // namespace quendle::interchange
