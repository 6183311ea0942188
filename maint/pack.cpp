#include "maint/pack.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string_view>
#include <system_error>

#include "cardfile/record_reader.h"
#include "platform/deferred_signals.h"
#include "maint/record_output.h"
#include "maint/source_file.h"
#include "platform/error.h"
#include "platform/replacement_file.h"

namespace quendle::maint {

namespace {

namespace fs = std::filesystem;
using cardfile::CardRecord;
using cardfile::RecordKind;
using cardfile::RecordReader;

constexpr std::string_view kBanner = "Trunsel V1.01\n";
constexpr std::string_view kUsage = "Usage:  trunsel file1 [file2 ... ]\n";

// The step that failed, as the report names it.
constexpr std::string_view kInputOpen = "  Input file open";
constexpr std::string_view kTempOpen = "  Temp file open";
constexpr std::string_view kTempWrite = "  Temp file write - abort";
constexpr std::string_view kInputRead = "  Input file read - abort";
// The card file is replaced by a rename, which takes the place of deleting it.
constexpr std::string_view kInputDelete = "  Input file delete - abort";

struct PackFailure {
    std::string_view step;
    int error;
};

std::optional<PackFailure> copyLiveRecords(SourceFile& source, platform::ReplacementFile& packed) {
    try {
        RecordOutput output([&packed](std::string_view bytes) { packed.write(bytes); });
        RecordReader reader(source.fd());
        CardRecord record;
        RecordReader::Status status;
        while ((status = reader.next(record)) == RecordReader::Status::Record) {
            if (record.kind() == RecordKind::Live) output.add(record);
        }
        if (status == RecordReader::Status::Failed) return PackFailure{kInputRead, reader.error()};
        output.flush();
        packed.flush();
    } catch (const platform::Error& e) {
        return PackFailure{kTempWrite, e.sysErrno()};
    }
    return std::nullopt;
}

// The file to replace: where a symbolic link leads, so the link stays.
fs::path replacedPath(const fs::path& path) {
    std::error_code ec;
    fs::path real = fs::canonical(path, ec);
    return ec ? path : real;
}

// The temporary copy is made in the card file's own directory, where the
// rename over the card file can succeed.
std::optional<PackFailure> pack(std::string_view name) {
    std::optional<SourceFile> source;
    try {
        source.emplace(name);
    } catch (const platform::Error& e) {
        return PackFailure{kInputOpen, e.sysErrno()};
    }
    fs::path target = replacedPath(source->path());
    std::optional<platform::ReplacementFile> packed;
    try {
        packed.emplace(platform::directoryOf(target));
    } catch (const platform::Error& e) {
        return PackFailure{kTempOpen, e.sysErrno()};
    }
    if (std::optional<PackFailure> failure = copyLiveRecords(*source, *packed)) return failure;
    source->close();
    if (source->readOnly()) return PackFailure{kInputDelete, EACCES};
    try {
        packed->commit(target);
    } catch (const platform::Error& e) {
        return PackFailure{kInputDelete, e.sysErrno()};
    }
    return std::nullopt;
}

}  // namespace

int runTrunsel(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    out << kBanner << std::flush;
    if (args.empty()) {
        err << kUsage << std::flush;
        return 255;
    }
    for (const std::string& name : args) {
        out << "Processing " << name << '\n' << std::flush;
        // Each file is either packed or left as it was, with no copy left over.
        platform::DeferredSignals deferred;
        if (std::optional<PackFailure> failure = pack(name)) {
            err << failure->step << ": " << std::strerror(failure->error) << '\n' << std::flush;
        }
    }
    return 0;
}

}  // namespace quendle::maint
