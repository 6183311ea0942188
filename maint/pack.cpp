#include "maint/pack.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "cardfile/card_file_rewrite.h"
#include "cardfile/open_for_change.h"
#include "platform/os/deferred_signals.h"
#include "platform/os/error.h"

namespace quendle::maint {

namespace {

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
        case RewriteStep::MakeCopy:
            return kTempOpen;
        case RewriteStep::WriteCopy:
            return kTempWrite;
        case RewriteStep::ReadCardFile:
            return kInputRead;
        case RewriteStep::Replace:
            return kInputDelete;
    }
    return kTempWrite;
}

// The pack's way of opening: the file must be there, and writable.
constexpr cardfile::ChangeRequest kPack{cardfile::kUtilityLockPatience,
                                        cardfile::ChangeRequest::WhenMissing::Refuse,
                                        cardfile::ChangeRequest::WhenNotWritable::Refuse};

PackFailure refusal(const cardfile::OpenFailure& e) {
    switch (e.step()) {
        case cardfile::OpenStep::Open:
            // A link refused is told as such, the system has no text for it.
            if (e.sysErrno() == ELOOP) return {kInputOpen, e.what()};
            return failure(kInputOpen, e.sysErrno());
        case cardfile::OpenStep::Lock:
            if (e.sysErrno() == ELOOP) return {kTempOpen, e.what()};
            // A directory that takes no lock file takes no copy either.
            return failure(kTempOpen, e.sysErrno());
        case cardfile::OpenStep::ReadOnly:
            return failure(kInputDelete, EACCES);
    }
    return failure(kInputOpen, e.sysErrno());
}

// Packed under the card file's lock, in a copy made in the card file's own
// directory, where the rename over the card file can succeed.
std::optional<PackFailure> pack(std::string_view name) {
    std::optional<cardfile::OpenCardFile> file;
    try {
        file.emplace(cardfile::openForChange(name, kPack));
    } catch (const cardfile::CardFileInUse& e) {
        std::string text = "in use";
        if (e.holder() > 0) text += " by process " + std::to_string(e.holder());
        return PackFailure{kInputLock, text};
    } catch (const cardfile::OpenFailure& e) {
        return refusal(e);
    }
    try {
        cardfile::packInFileOrder(file->fd.get(), file->path);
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
