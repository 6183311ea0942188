/*
 * Reads a card file record by record and writes its named cards in a chosen format, to a
 * descriptor or to a file that takes the destination's place at the end. runExport settles format,
 * input and destination; writeCards runs the loop and passes finished text to the emit function it
 * was given. Cards are gathered in blocks. A large file has them turned into text by several
 * workers, whose results are taken oldest first so that the output keeps file order.
 */
#include "interchange/export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cardfile/open_for_change.h"
#include "cardfile/record_reader.h"
#include "interchange/formats/foreign_card_file.h"
#include "interchange/summary.h"
#include "interchange/text/text_scan.h"
#include "platform/os/descriptor_io.h"
#include "platform/os/dos_names.h"
#include "platform/os/error.h"
#include "platform/os/ordered_work.h"
#include "platform/os/owned_fd.h"
#include "platform/os/replacement_file.h"
#include "platform/os/trusted_links.h"

namespace quendle::interchange {

namespace {

namespace fs = std::filesystem;
using cardfile::CardRecord;
using cardfile::RecordReader;

// Cards are written a block at a time; a card file of several blocks has
// its blocks written side by side, one writer a processor, and handed on in
// order.
constexpr std::size_t kBlockCards = 2048;
constexpr unsigned kMostWriters = 8;

// Cards told their places, to be written together.
struct CardBlock {
    // The two lists run in step: places[i] belongs to records[i].
    std::vector<CardRecord> records;
    std::vector<std::size_t> places;
};

// Runs on a worker when there are several, so it touches the writer through const and otherwise
// just its own block.
std::string written(const CardWriter& writer, const CardBlock& block) {
    std::string out;
    for (std::size_t i = 0; i < block.records.size(); ++i) {
        writer.card(out, block.records[i], block.places[i]);
    }
    return out;
}

unsigned writersFor(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return 1;
    const auto cards = static_cast<std::uint64_t>(status.st_size) / cardfile::kRecordSize;
    // Below 4096 records (two blocks) there is too little to share out, so one writer is used;
    // from there on it is one a processor, 8 at most.
    return cards < 2 * kBlockCards ? 1 : std::min(platform::processorsAtHand(), kMostWriters);
}

// Writes the cards of `fd` in `format` through `emit`; returns their count.
// A card without a name is left out and named by its place on `err`.
std::int64_t writeCards(int fd, const std::string& name, Format format,
                        const std::function<void(std::string_view)>& emit, std::ostream& err) {
    const auto emitText = [&](const std::string& text) {
        if (!text.empty()) emit(text);
    };
    // Declared before the workers, so destroyed after them: the tasks handed on hold a reference
    // to it.
    const auto writer = format->writer(fd);
    std::string start;
    writer->start(start);
    emitText(start);
    std::optional<platform::OrderedWork<std::string>> writing;
    if (const unsigned writers = writersFor(fd); writers > 1) writing.emplace(writers, writers + 1);
    CardBlock block;
    const auto handOn = [&] {
        if (!writing) {
            emitText(written(*writer, block));
            block.records.clear();
            block.places.clear();
            return;
        }
        while (!writing->hasRoom()) emitText(writing->takeOldest());
        writing->add([&w = *writer, b = std::move(block)] { return written(w, b); });
        block = {};
    };
    std::int64_t count = 0;
    std::int64_t place = 0;
    RecordReader reader(fd);
    CardRecord record;
    RecordReader::Status status;
    while ((status = reader.next(record)) == RecordReader::Status::Record) {
        // Counts deleted and nameless records too, so the number in the message is the card's
        // position in the file: after one deleted record, a nameless one is card 2.
        ++place;
        if (record.kind() == cardfile::RecordKind::Deleted) continue;
        if (isNameless(record)) {
            err << "cardport: " << name << ": card " << place << ": no name, left out\n";
            continue;
        }
        if (isBlank(record.field(cardfile::Field::Name))) continue;
        if (record.kind() != cardfile::RecordKind::Live) record = withNameUnblanked(record);
        // Asked here, in file order on one thread, since the blocks may later be written at the
        // same time.
        block.places.push_back(writer->place(record));
        block.records.push_back(record);
        ++count;
        if (block.records.size() == kBlockCards) handOn();
    }
    // A read failure is thrown here, so that writer->end is not reached with a count that is too
    // low.
    if (status == RecordReader::Status::Failed)
        throw platform::errorFromErrno(reader.error(), name);
    handOn();
    while (writing && !writing->empty()) emitText(writing->takeOldest());
    std::string end;
    writer->end(end, count);
    emitText(end);
    return count;
}

bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code error;
    // An error is dropped and the answer is then false, as for a destination that does not exist
    // yet.
    return fs::equivalent(a, b, error);
}

}  // namespace

int runExport(const ExportRequest& request, int outputFd, std::ostream& err) {
    Format format = request.format;
    if (!format && request.destination) format = formatOfPath(*request.destination);
    // A destination whose extension names a format without a writer falls back to vCard too.
    if (!format || !format->writer) format = formatNamed("vcard");
    const fs::path cardFile = cardfile::cardFileNamed(request.cardFile.string());
    const platform::OwnedFd file(::open(cardFile.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) platform::throwErrno(cardFile.string());
    const int fd = file.get();
    refuseForeignCardFile(fd, cardFile.string());
    std::int64_t count = 0;
    if (!request.destination) {
        count = writeCards(
            fd, cardFile.string(), format,
            [&](std::string_view bytes) {
                if (const int error = platform::writeAll(outputFd, bytes)) {
                    throw platform::errorFromErrno(error, "standard output");
                }
            },
            err);
    } else {
        // A symbolic link stays: the file it leads to is replaced, when the
        // link may be followed (platform/trusted_links.h).
        fs::path destination = platform::followTrustedLinks(*request.destination);
        // Compared after links are followed, and by file rather than by spelling, so that another
        // path to the card file is refused as well.
        if (sameFile(destination, cardFile)) {
            err << "cardport: " << request.destination->string()
                << ": the destination is the card file itself\n";
            return 1;
        }
        platform::ReplacementFile replacement(platform::directoryOf(destination));
        count = writeCards(
            fd, cardFile.string(), format,
            [&](std::string_view bytes) { replacement.write(bytes); }, err);
        replacement.commit(destination);
    }
    err << "cardport: " << counted(count, "card", "cards") << " exported\n";
    return 0;
}

}  // namespace quendle::interchange
