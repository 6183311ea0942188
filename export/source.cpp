/*
 * Opens the card file, or the device its name stands for, as a stdio stream for reading. The
 * constructor sorts the name by device; a plain name goes through openFile(), which also records
 * the file's stat data and clears up old temporaries. owned_ decides whether the stream is closed
 * here, and a null stream_ means there is nothing left to close. Failures become RunError with the
 * number from export/run_error.h.
 */
#include "export/source.h"

#include <stdio_ext.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "cardfile/card_file_lock.h"
#include "cardfile/stale_temporaries.h"
#include "export/run_error.h"
#include "platform/os/dos_names.h"
#include "platform/os/replacement_file.h"

namespace quendle::exporter {

namespace fs = std::filesystem;
using platform::DosDevice;

namespace {

constexpr std::size_t kReadBuffer = 64 * 1024;

RunError openError(int number, std::string_view name, int err) {
    return RunError(number, std::string(name) + ": " + std::strerror(err));
}

bool parentMissing(const fs::path& path) {
    std::error_code ec;
    fs::path parent = path.parent_path();
    // A bare name has an empty parent path and means the current directory, which does not count
    // as missing.
    return !parent.empty() && !fs::is_directory(parent, ec);
}

}  // namespace

Source::Source(std::string_view name) {
    switch (platform::dosDeviceOf(name)) {
        case DosDevice::Con:
            stream_ = stdin;
            // Standard input belongs to the process, so neither close() nor the destructor closes
            // it.
            owned_ = false;
            return;
        case DosDevice::Nul:
            stream_ = std::fopen("/dev/null", "rbe");
            break;
        case DosDevice::None:
            openFile(name);
            break;
        default:
            throw openError(run_error::kAccessDenied, name, EACCES);
    }
    if (stream_ == nullptr) throw openError(openErrorNumber(errno, false), name, errno);
    // One reader, one thread: no locking per character, and large reads.
    __fsetlocking(stream_, FSETLOCKING_BYCALLER);
    // setvbuf must come before the first read; openFile() has only asked for the file's status by
    // then.
    std::setvbuf(stream_, nullptr, _IOFBF, kReadBuffer);
}

void Source::openFile(std::string_view name) {
    fs::path path = platform::resolveDosName(name);
    stream_ = std::fopen(path.c_str(), "rbe");
    if (stream_ == nullptr) {
        throw openError(openErrorNumber(errno, parentMissing(path)), name, errno);
    }
    int err = ::fstat(fileno(stream_), &stat_) != 0 ? errno : 0;
    // Opening a directory for reading succeeds, so it has to be caught here; EISDIR then becomes
    // access denied, 5.
    if (err == 0 && S_ISDIR(stat_.st_mode)) err = EISDIR;
    if (err != 0) {
        // A constructor that throws gets no destructor call, so the stream must be closed here.
        std::fclose(stream_);
        stream_ = nullptr;
        throw openError(openErrorNumber(err, false), name, err);
    }
    // Set once the checks have passed; from here on file() returns the stat data.
    isFile_ = true;
    // A printer run may leave a copy beside the card file as any writer
    // there may: what the user's killed writers left is removed.
    cardfile::removeStaleTemporaries(platform::directoryOf(path));
    cardfile::noteEveryCopy();
}

Source::~Source() {
    if (owned_ && stream_ != nullptr) std::fclose(stream_);
}

void Source::close() {
    std::FILE* stream = stream_;
    // Cleared before fclose, which ends the stream even when it fails, so the destructor cannot
    // close it again after a throw. An owned stream may thus be closed only once through here.
    stream_ = nullptr;
    if (owned_ && std::fclose(stream) != 0) {
        throw RunError(readErrorNumber(errno), std::string("close: ") + std::strerror(errno));
    }
}

}  // namespace quendle::exporter
