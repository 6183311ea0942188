#include "interchange/export.h"

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "cardfile/card_file_rewrite.h"
#include "cardfile/record_reader.h"
#include "interchange/formats/foreign_card_file.h"
#include "interchange/summary.h"
#include "interchange/text/text_scan.h"
#include "platform/os/descriptor_io.h"
#include "platform/os/dos_names.h"
#include "platform/os/error.h"
#include "platform/os/owned_fd.h"
#include "platform/os/replacement_file.h"
#include "platform/os/trusted_links.h"

namespace quendle::interchange {

namespace {

namespace fs = std::filesystem;
using cardfile::CardRecord;
using cardfile::RecordReader;

// Text is handed on in blocks of about this size.
constexpr std::size_t kBlock = 1 << 20;

// Writes the cards of `fd` in `format` through `emit`; returns their count.
// A card without a name is left out and named by its place on `err`.
std::int64_t writeCards(int fd, const std::string& name, Format format,
                        const std::function<void(std::string_view)>& emit, std::ostream& err) {
    std::string out;
    out.reserve(kBlock + 4096);
    const auto writer = format->writer(cardfile::inNameOrder(fd));
    writer->start(out);
    std::int64_t count = 0;
    std::int64_t place = 0;
    RecordReader reader(fd);
    CardRecord record;
    CardRecord mended;
    RecordReader::Status status;
    while ((status = reader.next(record)) == RecordReader::Status::Record) {
        ++place;
        if (record.kind() == cardfile::RecordKind::Deleted) continue;
        if (isNameless(record)) {
            err << "cardport: " << name << ": card " << place << ": no name, left out\n";
            continue;
        }
        if (isBlank(record.field(cardfile::Field::Name))) continue;
        writer->card(out, record.kind() == cardfile::RecordKind::Live
                              ? record
                              : (mended = withNameUnblanked(record)));
        ++count;
        if (out.size() >= kBlock) {
            emit(out);
            out.clear();
        }
    }
    if (status == RecordReader::Status::Failed)
        throw platform::errorFromErrno(reader.error(), name);
    writer->end(out, count);
    emit(out);
    return count;
}

bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code error;
    return fs::equivalent(a, b, error);
}

}  // namespace

int runExport(const ExportRequest& request, int outputFd, std::ostream& err) {
    Format format = request.format;
    if (!format && request.destination) format = formatOfPath(*request.destination);
    if (!format || !format->writer) format = formatNamed("vcard");
    const fs::path cardFile = platform::resolveDosName(request.cardFile.string());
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
