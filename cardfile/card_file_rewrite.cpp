#include "cardfile/card_file_rewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <tuple>

#include "cardfile/card_file_lock.h"
#include "platform/os/descriptor_io.h"
#include "platform/os/parallel_sort.h"
#include "platform/os/replacement_file.h"

namespace quendle::cardfile {

namespace fs = std::filesystem;
using platform::ReplacementFile;

namespace {

constexpr std::size_t kNameWidth = 30;
// Records read at a time where the file is looked through: about 1 MiB.
constexpr std::size_t kBlockRecords = 6944;
constexpr std::int64_t kAfterEverything = std::numeric_limits<std::int64_t>::max();

template <typename Work>
auto during(RewriteStep step, Work&& work) {
    try {
        return work();
    } catch (const RewriteFailure&) {
        throw;
    } catch (const platform::Error& e) {
        throw RewriteFailure(step, e);
    } catch (const std::bad_alloc&) {
        throw RewriteFailure(step, platform::Error(platform::code::kOutOfStringSpace,
                                                   "out of string space", ENOMEM));
    }
}

// The name's bytes from `at` on, eight of them, as a number that orders as
// the bytes do.
std::uint64_t nameBytesAt(const char* name, std::size_t at) {
    std::uint64_t bytes;
    std::memcpy(&bytes, name + at, sizeof bytes);
    if constexpr (std::endian::native == std::endian::little) bytes = __builtin_bswap64(bytes);
    return bytes;
}

// A 30-byte name as four words that order as its bytes do (the last one
// overlaps the third): sorting a large batch compares names millions of
// times, and words compare faster than bytes.
using NameKey = std::array<std::uint64_t, 4>;
NameKey nameKeyOf(const char* name) {
    static_assert(kNameWidth > 24 && kNameWidth <= 32);
    return {nameBytesAt(name, 0), nameBytesAt(name, 8), nameBytesAt(name, 16),
            nameBytesAt(name, kNameWidth - 8)};
}

// As memcmp of the names.
int compareNames(const char* a, const char* b) {
    const auto order = nameKeyOf(a) <=> nameKeyOf(b);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// The records of the card file being rewritten, read where they lie.
class Source {
public:
    explicit Source(int fd) : fd_(fd) {
        struct stat st {};
        if (::fstat(fd, &st) != 0) platform::throwErrno("card file");
        length_ = static_cast<std::uint64_t>(st.st_size);
    }

    std::uint64_t length() const { return length_; }
    // Cards as the card manager counts them, a last fragment of 76 bytes or more included.
    std::int64_t count() const { return cardCountForLength(length_); }
    // Whole records.
    std::int64_t whole() const { return static_cast<std::int64_t>(length_ / kRecordSize); }
    int fd() const { return fd_; }

    // Card i, from 0; bytes past the end read as spaces.
    CardRecord at(std::int64_t i) const {
        CardRecord record;
        read(record.data(), kRecordSize, i);
        return record;
    }
    std::array<char, kNameWidth> nameAt(std::int64_t i) const {
        std::array<char, kNameWidth> name;
        name.fill(' ');
        read(name.data(), kNameWidth, i);
        return name;
    }
    // Up to `records` records from card i on into `buffer`; the bytes read.
    std::size_t readBlock(char* buffer, std::int64_t i, std::size_t records) const {
        return readAt(buffer, records * kRecordSize, static_cast<std::uint64_t>(i) * kRecordSize);
    }

private:
    void read(char* into, std::size_t size, std::int64_t i) const {
        readAt(into, size, static_cast<std::uint64_t>(i) * kRecordSize);
    }
    std::size_t readAt(char* into, std::size_t size, std::uint64_t offset) const {
        ssize_t got = platform::readAt(fd_, into, size, static_cast<off_t>(offset));
        if (got < 0) platform::throwErrno("card file");
        return static_cast<std::size_t>(got);
    }

    int fd_;
    std::uint64_t length_ = 0;
};

// The first card from which `reaches` holds; it must hold for every later card.
template <typename Predicate>
std::int64_t firstWhere(const Source& source, Predicate reaches) {
    std::int64_t low = 0;
    std::int64_t high = source.count();
    while (low < high) {
        std::int64_t middle = low + (high - low) / 2;
        if (reaches(source.nameAt(middle))) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

struct Range {
    std::int64_t begin;
    std::int64_t end;
};

// The cards whose name is `name`, in a file in name order.
Range cardsNamed(const Source& source, const char* name) {
    return {firstWhere(source, [&](const auto& n) { return compareNames(n.data(), name) >= 0; }),
            firstWhere(source, [&](const auto& n) { return compareNames(n.data(), name) > 0; })};
}

// The cards whose first byte is `first`, in a file in name order.
Range cardsBeginningWith(const Source& source, char first) {
    auto byte = static_cast<unsigned char>(first);
    return {
        firstWhere(source, [&](const auto& n) { return static_cast<unsigned char>(n[0]) >= byte; }),
        firstWhere(source, [&](const auto& n) { return static_cast<unsigned char>(n[0]) > byte; })};
}

// Where card `old` is now, from 0, in a file in name order; none when gone.
std::optional<std::int64_t> findInOrder(const Source& source, const CardRecord& old,
                                        std::int64_t seenAt) {
    if (seenAt >= 1 && seenAt <= source.count() && source.at(seenAt - 1) == old) return seenAt - 1;
    Range same = cardsNamed(source, old.data());
    for (std::int64_t i = same.begin; i < same.end; ++i) {
        if (source.at(i) == old) return i;
    }
    return std::nullopt;
}

struct Insertion {
    // Insert before card `before` of the old file.
    std::int64_t before;
    // The card's name, kept here so that the sort reads no card.
    NameKey name;
    // The stable sort's tie-break among cards of one name: the card number
    // it would have stood at before the sort.
    std::int64_t standing;
    // The last tie-break: the order the edit gave.
    std::size_t given;
    // The card, held by the edit.
    const CardRecord* card;
};

// Met by a plan that checks the order as it copies, at the first card out of
// name order.
struct OutOfOrder {};

// The new file: the old one's cards, less those dropped, with the insertions
// placed among them; written in runs. Made on a file not known to be in name
// order, it checks every card's name as it goes (so the file is read once,
// not once to check and once to copy) and throws OutOfOrder at the first
// card out of order.
class OrderedPlan {
public:
    OrderedPlan(const Source& source, SourceOrder order)
        : source_(source), checks_(order == SourceOrder::Unknown) {}

    void drop(Range range) {
        if (range.begin < range.end) drops_.push_back(range);
    }
    void reserve(std::size_t insertions) { insertions_.reserve(insertions); }
    void insert(const CardRecord& card, std::int64_t standing) {
        Range same = cardsNamed(source_, card.data());
        std::int64_t before = std::clamp(standing, same.begin, same.end);
        insertions_.push_back(
            {before, nameKeyOf(card.data()), standing, insertions_.size(), &card});
    }
    bool changesNothing() const {
        return drops_.empty() && insertions_.empty() && source_.length() % kRecordSize == 0;
    }

    void writeTo(ReplacementFile& copy) {
        std::sort(drops_.begin(), drops_.end(),
                  [](const Range& a, const Range& b) { return a.begin < b.begin; });
        // Every key differs in `given`, so this sort is as stable as a
        // stable sort, without its buffer.
        platform::parallelSort(insertions_.begin(), insertions_.end(),
                               [](const Insertion& a, const Insertion& b) {
                                   return std::tie(a.before, a.name, a.standing, a.given) <
                                          std::tie(b.before, b.name, b.standing, b.given);
                               });
        // Insertions that stand together are written together: a batch of
        // many new cards costs a few writes of 64 KiB, not one write each,
        // and the buffer stays one that the caches hold.
        constexpr std::size_t kWrittenTogether = 434 * kRecordSize;
        std::string together;
        for (auto it = insertions_.begin(); it != insertions_.end();) {
            copyUpTo(copy, it->before);
            const std::int64_t before = it->before;
            together.clear();
            for (; it != insertions_.end() && it->before == before &&
                   together.size() < kWrittenTogether;
                 ++it) {
                together += it->card->bytes();
            }
            copy.write(together);
        }
        copyUpTo(copy, source_.count());
        if (checks_) checkUpTo(source_.count());
    }

private:
    // Copies the cards from the cursor to `end` that are not dropped.
    void copyUpTo(ReplacementFile& copy, std::int64_t end) {
        while (cursor_ < end) {
            auto drop = std::find_if(drops_.begin(), drops_.end(),
                                     [&](const Range& r) { return r.end > cursor_; });
            if (drop != drops_.end() && drop->begin <= cursor_) {
                cursor_ = drop->end;
                continue;
            }
            std::int64_t runEnd = drop == drops_.end() ? end : std::min(end, drop->begin);
            copyRun(copy, cursor_, runEnd);
            cursor_ = runEnd;
        }
    }
    void copyRun(ReplacementFile& copy, std::int64_t begin, std::int64_t end) {
        std::int64_t wholeEnd = std::min(end, source_.whole());
        if (checks_) {
            checkUpTo(begin);
            copyChecking(copy, wholeEnd);
        } else if (begin < wholeEnd) {
            copy.copyFrom(source_.fd(), static_cast<std::uint64_t>(begin) * kRecordSize,
                          static_cast<std::uint64_t>(wholeEnd - begin) * kRecordSize);
        }
        // The last fragment, counted as a card, is completed with spaces.
        if (end > wholeEnd) copy.write(source_.at(wholeEnd).bytes());
    }

    // The whole cards from the last checked to `end`, read once for both:
    // written from the block the check read, not copied again by the kernel.
    void copyChecking(ReplacementFile& copy, std::int64_t end) {
        while (checked_ < end) {
            std::size_t got = readChecked(end);
            copy.write(std::string_view(block_.data(), got));
        }
    }
    // The names of the cards not copied (dropped, or a last fragment) up to `end`.
    void checkUpTo(std::int64_t end) {
        while (checked_ < end) readChecked(end);
    }
    // The next block of cards up to `end` into block_, their names checked;
    // the bytes read.
    std::size_t readChecked(std::int64_t end) {
        block_.resize(kBlockRecords * kRecordSize);
        auto records = static_cast<std::size_t>(
            std::min<std::int64_t>(end - checked_, static_cast<std::int64_t>(kBlockRecords)));
        std::size_t got = source_.readBlock(block_.data(), checked_, records);
        // Every card counted holds its whole name, a last fragment too.
        if (got < (records - 1) * kRecordSize + kNameWidth) {
            throw platform::errorFromErrno(EIO, "card file");
        }
        for (std::size_t at = 0; at < got; at += kRecordSize) check(block_.data() + at);
        checked_ += static_cast<std::int64_t>(records);
        return got;
    }
    void check(const char* name) {
        if (hasPrevious_ && compareNames(previous_.data(), name) > 0) throw OutOfOrder{};
        std::memcpy(previous_.data(), name, kNameWidth);
        hasPrevious_ = true;
    }

    const Source& source_;
    std::vector<Range> drops_;
    std::vector<Insertion> insertions_;
    std::int64_t cursor_ = 0;
    // The order check: the cards checked so far, the last name checked.
    bool checks_;
    std::int64_t checked_ = 0;
    std::array<char, kNameWidth> previous_{};
    bool hasPrevious_ = false;
    std::vector<char> block_;
};

// Plans the edit on a file in name order; false when it changes no byte.
bool planInOrder(const Source& source, const CardFileEdit& edit, OrderedPlan& plan) {
    plan.reserve(edit.changes().size());
    for (const CardFileEdit::Change& change : edit.changes()) {
        const CardRecord* old = edit.card(change.old);
        const CardRecord* updated = edit.card(change.updated);
        std::optional<std::int64_t> at;
        if (old) at = findInOrder(source, *old, change.seenAt);
        // Written back unchanged, a card stays where it is.
        if (at && updated && *updated == *old) continue;
        if (at) plan.drop({*at, *at + 1});
        if (updated && (!edit.packs() || updated->kind() == RecordKind::Live)) {
            plan.insert(*updated, at.value_or(kAfterEverything));
        }
    }
    if (edit.packs()) {
        plan.drop(cardsBeginningWith(source, ' '));
        plan.drop(cardsBeginningWith(source, '~'));
    }
    return !plan.changesNothing();
}

// A file out of name order: put in order in memory, as writing the changes
// in place and sorting the whole file stably would.
void writeSortedInMemory(const Source& source, const CardFileEdit& edit, ReplacementFile& copy) {
    struct Entry {
        CardRecord card;
        std::int64_t standing;
        bool dropped = false;
    };
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(source.count()) + edit.changes().size());
    std::vector<char> block(kBlockRecords * kRecordSize);
    for (std::int64_t i = 0; i < source.count(); i += static_cast<std::int64_t>(kBlockRecords)) {
        std::size_t got = source.readBlock(block.data(), i, kBlockRecords);
        for (std::size_t at = 0; at < got; at += kRecordSize) {
            entries.push_back(
                {CardRecord(std::string_view(block.data() + at, std::min(kRecordSize, got - at))),
                 static_cast<std::int64_t>(entries.size())});
        }
    }
    entries.resize(static_cast<std::size_t>(source.count()));
    std::int64_t added = 0;
    for (const CardFileEdit::Change& change : edit.changes()) {
        std::int64_t standing = source.count() + added++;
        const CardRecord* old = edit.card(change.old);
        const CardRecord* updated = edit.card(change.updated);
        if (old) {
            auto seen = static_cast<std::size_t>(change.seenAt - 1);
            auto found = change.seenAt >= 1 && seen < entries.size() && !entries[seen].dropped &&
                                 entries[seen].card == *old
                             ? entries.begin() + static_cast<std::ptrdiff_t>(seen)
                             : std::find_if(entries.begin(), entries.end(), [&](const Entry& e) {
                                   return !e.dropped && e.card == *old;
                               });
            if (found != entries.end()) {
                found->dropped = true;
                standing = found->standing;
            }
        }
        if (updated) entries.push_back({*updated, standing});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        int order = compareNames(a.card.data(), b.card.data());
        return order != 0 ? order < 0 : a.standing < b.standing;
    });
    for (const Entry& entry : entries) {
        if (entry.dropped || (edit.packs() && entry.card.kind() != RecordKind::Live)) continue;
        copy.write(entry.card.bytes());
    }
}

// The copy of `target`, noted in the card file's lock file before it gets a
// name; the note goes when the copy is gone or in place, so the guard is
// made before the copy and outlives it.
class PendingCopyNote {
public:
    explicit PendingCopyNote(const fs::path& target) : target_(target) {}
    ~PendingCopyNote() { notePendingCopy(target_, {}); }
    PendingCopyNote(const PendingCopyNote&) = delete;
    PendingCopyNote& operator=(const PendingCopyNote&) = delete;

    void makeCopy(std::optional<ReplacementFile>& copy) const {
        during(RewriteStep::MakeCopy, [&] {
            copy.emplace(platform::directoryOf(target_), [this](const platform::PendingName& name) {
                notePendingCopy(target_, name);
            });
        });
    }

private:
    fs::path target_;
};

int commit(ReplacementFile& copy, const fs::path& target) {
    during(RewriteStep::Replace, [&] { copy.takePermissionsOf(target); });
    during(RewriteStep::WriteCopy, [&] { copy.flush(); });
    int fd = during(RewriteStep::MakeCopy, [&] { return copy.duplicate(); });
    try {
        during(RewriteStep::Replace, [&] { copy.commit(target); });
    } catch (...) {
        ::close(fd);
        throw;
    }
    return fd;
}

}  // namespace

void CardFileEdit::adoptStore(CardBatch&& cards) {
    if (cards_.size() != 0) throw std::logic_error("an edit's store is taken over only when empty");
    cards_ = std::move(cards);
}

void CardFileEdit::add(const CardRecord& card) {
    changes_.push_back({kNoCard, 0, store(card)});
}

void CardFileEdit::replace(const CardRecord& old, std::int64_t seenAt, const CardRecord& updated) {
    const std::size_t oldAt = store(old);
    changes_.push_back({oldAt, seenAt, store(updated)});
}

void CardFileEdit::remove(const CardRecord& old, std::int64_t seenAt) {
    changes_.push_back({store(old), seenAt, kNoCard});
}

bool inNameOrder(int source) {
    Source cards(source);
    std::vector<char> block(kBlockRecords * kRecordSize);
    std::array<char, kNameWidth> previous{};
    bool first = true;
    for (std::int64_t i = 0; i < cards.count(); i += static_cast<std::int64_t>(kBlockRecords)) {
        std::size_t got = cards.readBlock(block.data(), i, kBlockRecords);
        for (std::size_t at = 0; at + kNameWidth <= got; at += kRecordSize) {
            if (!first && compareNames(previous.data(), block.data() + at) > 0) return false;
            std::memcpy(previous.data(), block.data() + at, kNameWidth);
            first = false;
        }
    }
    return true;
}

int rewriteInNameOrder(int source, const fs::path& target, const CardFileEdit& edit,
                       SourceOrder order) {
    const Source cards = during(RewriteStep::ReadCardFile, [&] { return Source(source); });
    // Planned as for a file in name order; a file not known to be one is
    // checked while it is copied.
    OrderedPlan plan(cards, order);
    bool changes =
        during(RewriteStep::ReadCardFile, [&] { return planInOrder(cards, edit, plan); });
    // With nothing to copy the order is checked alone: a file out of order is sorted.
    bool sortsOnly = !changes && order == SourceOrder::Unknown &&
                     !during(RewriteStep::ReadCardFile, [&] { return inNameOrder(source); });
    if (!changes && !sortsOnly) {
        int fd = ::fcntl(source, F_DUPFD_CLOEXEC, 0);
        if (fd < 0)
            throw RewriteFailure(RewriteStep::ReadCardFile,
                                 platform::errorFromErrno(errno, target.string()));
        return fd;
    }
    PendingCopyNote note(target);
    std::optional<ReplacementFile> copy;
    const auto begin = [&] {
        copy.reset();
        note.makeCopy(copy);
    };
    begin();
    bool sorted = sortsOnly;
    if (!sorted) {
        try {
            during(RewriteStep::WriteCopy, [&] { plan.writeTo(*copy); });
        } catch (const OutOfOrder&) {
            // Begun again on a fresh copy, sorted.
            begin();
            sorted = true;
        }
    }
    if (sorted) during(RewriteStep::WriteCopy, [&] { writeSortedInMemory(cards, edit, *copy); });
    return commit(*copy, target);
}

void packInFileOrder(int source, const fs::path& target) {
    const Source cards = during(RewriteStep::ReadCardFile, [&] { return Source(source); });
    PendingCopyNote note(target);
    std::optional<ReplacementFile> copy;
    note.makeCopy(copy);
    std::vector<char> block(kBlockRecords * kRecordSize);
    for (std::int64_t i = 0; i < cards.whole(); i += static_cast<std::int64_t>(kBlockRecords)) {
        std::size_t got = during(RewriteStep::ReadCardFile,
                                 [&] { return cards.readBlock(block.data(), i, kBlockRecords); });
        std::size_t whole = got - got % kRecordSize;
        // Runs of live records go out as one write each.
        std::size_t run = 0;
        for (std::size_t at = 0; at <= whole; at += kRecordSize) {
            bool live =
                at < whole && classify(static_cast<unsigned char>(block[at])) == RecordKind::Live;
            if (live) continue;
            if (at > run) {
                during(RewriteStep::WriteCopy,
                       [&] { copy->write(std::string_view(block.data() + run, at - run)); });
            }
            run = at + kRecordSize;
        }
    }
    ::close(commit(*copy, target));
}

void writeEmptyCardFile(const fs::path& target) {
    PendingCopyNote note(target);
    std::optional<ReplacementFile> copy;
    note.makeCopy(copy);
    ::close(commit(*copy, target));
}

}  // namespace quendle::cardfile
