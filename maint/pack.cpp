#include "maint/pack.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>

#include "cardfile/card_file_lock.h"
#include "cardfile/card_file_rewrite.h"
#include "cardfile/stale_temporaries.h"
#include "maint/source_file.h"
#include "platform/os/deferred_signals.h"
#include "platform/os/error.h"
#include "platform/os/replacement_file.h"

namespace quendle::maint {

namespace {

namespace fs = std::filesystem;
using cardfile::RewriteStep;

constexpr std::string_view kBanner = "Trunsel V1.01\n";
constexpr std::string_view kUsage = "Usage:  trunsel file1 [file2 ... ]\n";
constexpr int kSomeFileNotPacked = 1;

// The step that failed, as the report names it.
constexpr std::string_view kInputOpen = "  Input file open";
constexpr std::string_view kInputLock = "  Input file lock";
constexpr std::string_view kTempOpen = "  Temp file open";
constexpr std::string_view kTempWrite = "  Temp file write - abort";
constexpr std::string_view kInputRead = "  Input file read - abort";
// The card file is replaced by a rename, which takes the place of deleting it.
constexpr std::string_view kInputDelete = "  Input file delete - abort";

struct PackFailure {
    std::string_view step;
    std::string text;
};

PackFailure failure(std::string_view step, int err) {
    return {step, std::strerror(err)};
}

std::string_view labelOf(RewriteStep step) {
    switch (step) {
        case RewriteStep::MakeCopy: return kTempOpen;
        case RewriteStep::WriteCopy: return kTempWrite;
        case RewriteStep::ReadCardFile: return kInputRead;
        case RewriteStep::Replace: return kInputDelete;
    }
    return kTempWrite;
}

// The file to replace: where a symbolic link leads, so the link stays.
fs::path replacedPath(const fs::path& path) {
    std::error_code ec;
    fs::path real = fs::canonical(path, ec);
    return ec ? path : real;
}

// Packed under the card file's lock, in a copy made in the card file's own
// directory, where the rename over the card file can succeed.
std::optional<PackFailure> pack(std::string_view name) {
    std::optional<SourceFile> source;
    try {
        source.emplace(name);
    } catch (const platform::Error& e) {
        return failure(kInputOpen, e.sysErrno());
    }
    const fs::path target = replacedPath(source->path());
    std::optional<cardfile::CardFileLock> lock;
    try {
        lock.emplace(cardfile::CardFileLock::acquire(target, cardfile::kUtilityLockPatience));
    } catch (const cardfile::CardFileInUse& e) {
        std::string text = "in use";
        if (e.holder() > 0) text += " by process " + std::to_string(e.holder());
        return PackFailure{kInputLock, text};
    } catch (const platform::Error& e) {
        // A directory that takes no lock file takes no copy either.
        return failure(kTempOpen, e.sysErrno());
    }
    // Another program may have replaced the file before the lock was ours.
    try {
        if (!cardfile::bearsName(source->fd(), target)) {
            source.reset();
            source.emplace(name);
        }
    } catch (const platform::Error& e) {
        return failure(kInputOpen, e.sysErrno());
    }
    if (source->readOnly()) return failure(kInputDelete, EACCES);
    cardfile::removeStaleTemporaries(platform::directoryOf(target));
    try {
        cardfile::packInFileOrder(source->fd(), target);
    } catch (const cardfile::RewriteFailure& e) {
        return failure(labelOf(e.step()), e.sysErrno());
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
    int status = 0;
    for (const std::string& name : args) {
        out << "Processing " << name << '\n' << std::flush;
        // Each file is either packed or left as it was, with no copy left over.
        platform::DeferredSignals deferred;
        if (std::optional<PackFailure> failed = pack(name)) {
            err << failed->step << ": " << failed->text << '\n' << std::flush;
            // Reported or not (the report may meet the same full disk), the
            // run does not end as a success.
            status = kSomeFileNotPacked;
        }
    }
    return status;
}

}  // namespace quendle::maint
