#include "interchange/export.h"

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <unordered_map>

#include "cardfile/card_file_rewrite.h"
#include "cardfile/record_reader.h"
#include "interchange/formats/vcard/card_uid.h"
#include "interchange/formats/csv.h"
#include "interchange/formats/json.h"
#include "interchange/summary.h"
#include "interchange/formats/vcard/vcard.h"
#include "platform/os/descriptor_io.h"
#include "platform/os/dos_names.h"
#include "platform/os/error.h"
#include "platform/os/owned_fd.h"
#include "platform/os/replacement_file.h"

namespace quendle::interchange {

namespace {

namespace fs = std::filesystem;
using cardfile::CardRecord;
using cardfile::RecordReader;

// Text is handed on in blocks of about this size.
constexpr std::size_t kBlock = 1 << 20;

// How many cards of a name came before each card, for its UID. A card file in
// name order, as every program keeps it, holds the cards of a name together,
// so counting the run is enough; a file out of order is counted name by name.
class NamesakeCounter {
public:
    explicit NamesakeCounter(bool inNameOrder) : inNameOrder_(inNameOrder) {}

    std::size_t next(std::string_view name) {
        if (!inNameOrder_) return byName_[std::string(name)]++;
        if (name != previous_) {
            previous_.assign(name);
            run_ = 0;
        }
        return run_++;
    }

private:
    bool inNameOrder_;
    std::string previous_;
    std::size_t run_ = 0;
    std::unordered_map<std::string, std::size_t> byName_;
};

// Writes the cards of `fd` in `format` through `emit`; returns their count.
std::int64_t writeCards(int fd, const std::string& name, Format format,
                        const std::function<void(std::string_view)>& emit) {
    std::string out;
    out.reserve(kBlock + 4096);
    if (format == Format::Csv) appendCsvHeader(out);
    NamesakeCounter namesakes(format == Format::Vcard && cardfile::inNameOrder(fd));
    std::int64_t count = 0;
    RecordReader reader(fd);
    CardRecord record;
    RecordReader::Status status;
    while ((status = reader.next(record)) == RecordReader::Status::Record) {
        if (record.kind() != cardfile::RecordKind::Live) continue;
        switch (format) {
            case Format::Csv:
                appendCsvRow(out, record);
                break;
            case Format::Json:
                appendJsonCard(out, record, count == 0);
                break;
            case Format::Vcard:
            case Format::Vdir: {
                const auto cardName = record.field(cardfile::Field::Name);
                appendVcard(out, record, cardUid(cardName, namesakes.next(cardName)));
                break;
            }
        }
        ++count;
        if (out.size() >= kBlock) {
            emit(out);
            out.clear();
        }
    }
    if (status == RecordReader::Status::Failed)
        throw platform::errorFromErrno(reader.error(), name);
    if (format == Format::Json) appendJsonEnd(out, count == 0);
    emit(out);
    return count;
}

bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code error;
    return fs::equivalent(a, b, error);
}

}  // namespace

int runExport(const ExportRequest& request, int outputFd, std::ostream& err) {
    Format format = request.format.value_or(Format::Vcard);
    if (!request.format && request.destination) {
        format = formatOfPath(*request.destination).value_or(Format::Vcard);
    }
    const fs::path cardFile = platform::resolveDosName(request.cardFile.string());
    const platform::OwnedFd file(::open(cardFile.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) platform::throwErrno(cardFile.string());
    const int fd = file.get();
    std::int64_t count = 0;
    if (!request.destination) {
        count = writeCards(fd, cardFile.string(), format, [&](std::string_view bytes) {
            if (const int error = platform::writeAll(outputFd, bytes)) {
                throw platform::errorFromErrno(error, "standard output");
            }
        });
    } else {
        // A symbolic link stays: the file it leads to is replaced.
        std::error_code linkError;
        fs::path destination = fs::canonical(*request.destination, linkError);
        if (linkError) destination = *request.destination;
        if (sameFile(destination, cardFile)) {
            err << "cardport: " << request.destination->string()
                << ": the destination is the card file itself\n";
            return 1;
        }
        platform::ReplacementFile replacement(platform::directoryOf(destination));
        count = writeCards(fd, cardFile.string(), format,
                           [&](std::string_view bytes) { replacement.write(bytes); });
        replacement.commit(destination);
    }
    err << "cardport: " << counted(count, "card", "cards") << " exported\n";
    return 0;
}

}  // namespace quendle::interchange
