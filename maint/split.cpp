#include "maint/split.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <sstream>
#include <string_view>

#include "cardfile/card_file_lock.h"
#include "cardfile/record_reader.h"
#include "maint/source_file.h"
#include "maint/split_request.h"
#include "maint/split_target.h"
#include "platform/os/deferred_signals.h"
#include "platform/os/dos_names.h"
#include "platform/os/error.h"
#include "platform/os/trusted_links.h"
#include "platform/screen/cp437_encoder.h"

namespace quendle::maint {

namespace {

using cardfile::CardRecord;
using cardfile::RecordKind;
using cardfile::RecordReader;

constexpr int kFailure = 255;
// Version 1, revision 0.
constexpr std::string_view kBanner = "Divarn V1.00 \n";
constexpr std::string_view kUsage = "Usage: divarn <source> <target1> <target2> <split>\n";
// No system call fails when the source holds no card, so there is no
// system text for it.
constexpr std::string_view kNoCards = "No cards to split";

// 0 when a directory entry answers to `name` as DOS finds it, else the errno.
int entryError(std::string_view name) {
    struct stat info {};
    return ::lstat(platform::resolveDosName(name).c_str(), &info) == 0 ? 0 : errno;
}

// The reason the names cannot be used, reported as it stands; none when
// they can.
std::optional<std::string> nameProblem(const SplitRequest& request) {
    if (int err = entryError(request.source); err != 0) {
        return request.source + ": " + std::strerror(err);
    }
    for (const std::string* target : {&request.target1, &request.target2}) {
        if (entryError(*target) == 0) return "File already exists - " + *target;
    }
    if (request.source == request.target1 || request.source == request.target2 ||
        request.target1 == request.target2) {
        return "Duplicate file names found - aborting";
    }
    return std::nullopt;
}

// Equal to the split name, or after it, in the record's first N bytes.
bool reachesSplitName(const CardRecord& record, std::string_view splitName) {
    return record.bytes().substr(0, splitName.size()).compare(splitName) >= 0;
}

struct SplitCopy {
    std::int64_t recordsRead = 0;
    // The report of a failure, empty on success.
    std::string failure;
};

SplitCopy copyRecords(SourceFile& source, const SplitRequest& request, SplitTarget& first,
                      SplitTarget& second) {
    SplitCopy copy;
    try {
        RecordReader reader(source.fd());
        CardRecord record;
        SplitTarget* current = &first;
        RecordReader::Status status;
        while ((status = reader.next(record)) == RecordReader::Status::Record) {
            ++copy.recordsRead;
            if (record.kind() != RecordKind::Live) continue;
            if (current == &first && reachesSplitName(record, request.splitName)) {
                current = &second;
            }
            current->add(record);
        }
        // A read failure is not taken for the end: the split would be short.
        if (status == RecordReader::Status::Failed) {
            throw platform::errorFromErrno(reader.error(), request.source);
        }
        if (first.count() + second.count() == 0) {
            copy.failure = request.source + ": " + std::string(kNoCards);
            return copy;
        }
        // Both complete on the disk before either takes its name, so a
        // target there is the whole of its part.
        first.finish();
        second.finish();
        first.commit();
        second.commit();
    } catch (const platform::Error& e) {
        copy.failure = e.what();
    }
    return copy;
}

std::string summary(std::int64_t recordsRead, const SplitTarget& first, const SplitTarget& second,
                    bool forTerminal) {
    auto shown = [&](std::string_view name) {
        return forTerminal ? platform::cardTextForTerminal(name) : std::string(name);
    };
    std::ostringstream text;
    text << "\nDivarn successfully completed - " << recordsRead << " records split\n";
    for (const SplitTarget* target : {&first, &second}) {
        text << "File " << target->name() << ", " << target->count() << " records:\n"
             << "  First name is " << shown(target->firstName()) << '\n'
             << "   Last name is " << shown(target->lastName()) << '\n';
    }
    return text.str();
}

// The source's lock, waited for a little; none where no lock file can be
// made, since no program can change the source there either.
std::optional<cardfile::CardFileLock> lockSource(std::string_view source) {
    try {
        // Beside the file a link leads to, as every writer of it locks it;
        // a link that may not be followed is refused.
        return cardfile::CardFileLock::acquire(
            platform::followTrustedLinks(platform::resolveDosName(source)),
            cardfile::kUtilityLockPatience);
    } catch (const cardfile::CardFileInUse&) {
        throw;
    } catch (const platform::Error& e) {
        int err = e.sysErrno();
        if (err == EACCES || err == EPERM || err == EROFS) return std::nullopt;
        throw;
    }
}

int split(const SplitRequest& request, std::ostream& out, std::ostream& err, bool outIsTerminal) {
    std::int64_t recordsRead = 0;
    SplitTarget first(request.target1);
    SplitTarget second(request.target2);
    {
        // No interruption between making the copies and completing the
        // targets or taking them away.
        platform::DeferredSignals deferred;
        std::optional<cardfile::CardFileLock> lock;
        std::optional<SourceFile> source;
        try {
            // No program changes the source while it is split.
            lock = lockSource(request.source);
            source.emplace(request.source);
            first.create();
            second.create();
        } catch (const platform::Error& e) {
            first.remove();
            err << e.what() << '\n' << std::flush;
            return kFailure;
        }
        SplitCopy copy = copyRecords(*source, request, first, second);
        if (!copy.failure.empty()) {
            source->close();
            first.remove();
            second.remove();
            err << copy.failure << '\n' << std::flush;
            return kFailure;
        }
        recordsRead = copy.recordsRead;
    }
    // Everything that can fail is behind us: the summary comes out whole.
    out << summary(recordsRead, first, second, outIsTerminal) << std::flush;
    return 0;
}

}  // namespace

int runDivarn(std::span<const std::string> args, std::istream& in, std::ostream& out,
              std::ostream& err, bool outIsTerminal) {
    err << kBanner << std::flush;
    std::optional<SplitRequest> request = takeSplitRequest(args, in, out);
    if (!request) {
        err << kUsage << std::flush;
        return kFailure;
    }
    if (std::optional<std::string> problem = nameProblem(*request)) {
        err << *problem << '\n' << std::flush;
        return kFailure;
    }
    return split(*request, out, err, outIsTerminal);
}

}  // namespace quendle::maint
