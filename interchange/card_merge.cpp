#include "interchange/card_merge.h"

#include <memory_resource>
#include <unordered_map>
#include <unordered_set>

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

}  // namespace

MergeCounts mergeIntoCardFile(const std::filesystem::path& name, CardBatch incoming) {
    const cardfile::OpenCardFile file =
        cardfile::openForChange(name.string(), cardfile::kUtilityChange);
    const int sourceFd = file.fd.get();

    MergeCounts counts;
    cardfile::CardFileEdit edit;
    edit.reserve(incoming.size());
    {
        const CardsPresent present(sourceFd);
        // Its entries come from one arena, given back whole: no allocation each.
        std::pmr::monotonic_buffer_resource arena;
        std::pmr::unordered_set<std::string_view> added(&arena);
        added.reserve(incoming.size());
        for (std::size_t i = 0; i < incoming.size(); ++i) {
            const CardRecord& card = incoming[i];
            if (present.contains(card) || added.contains(card.bytes())) {
                ++counts.alreadyPresent;
            } else {
                added.insert(card.bytes());
                edit.add(card);
                ++counts.added;
            }
        }
    }
    incoming = {};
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
