#include "interchange/card_merge.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory_resource>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "cardfile/card_file_lock.h"
#include "cardfile/card_file_rewrite.h"
#include "cardfile/record_reader.h"
#include "platform/os/dos_names.h"
#include "platform/os/owned_fd.h"
#include "platform/os/replacement_file.h"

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
    CardRecord cardAt(std::int64_t number) const {
        CardRecord card;
        const auto offset =
            static_cast<off_t>(number * static_cast<std::int64_t>(cardfile::kRecordSize));
        std::size_t done = 0;
        while (done < cardfile::kRecordSize) {
            const ssize_t n = ::pread(fd_, card.data() + done, cardfile::kRecordSize - done,
                                      offset + static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) platform::throwErrno("card file");
            if (n == 0) break;
            done += static_cast<std::size_t>(n);
        }
        return card;
    }

    int fd_;
    std::unordered_multimap<std::size_t, std::int64_t> byHash_;
};

}  // namespace

MergeCounts mergeIntoCardFile(const std::filesystem::path& name, CardBatch incoming) {
    std::filesystem::path path = platform::resolveDosName(name.string());
    // A symbolic link stays: the file it leads to is locked and replaced.
    std::error_code linkError;
    if (auto real = std::filesystem::canonical(path, linkError); !linkError) path = real;
    auto lock = cardfile::CardFileLock::acquire(path, cardfile::kUtilityLockPatience);
    platform::OwnedFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    const bool missing = file.get() < 0 && errno == ENOENT;
    if (file.get() < 0 && !missing) platform::throwErrno(path.string());
    // A card file that is not there yet is read as an empty one.
    platform::OwnedFd source(missing ? ::open("/dev/null", O_RDONLY | O_CLOEXEC) : -1);
    const int sourceFd = missing ? source.get() : file.get();
    if (sourceFd < 0) platform::throwErrno(path.string());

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
        platform::OwnedFd written(
            cardfile::rewriteInNameOrder(sourceFd, path, edit, cardfile::SourceOrder::Unknown));
    } else if (missing) {
        // Nothing to write but the card file named, made as an empty one.
        platform::ReplacementFile empty(platform::directoryOf(path));
        empty.commit(path);
    }
    return counts;
}

}  // namespace quendle::interchange
