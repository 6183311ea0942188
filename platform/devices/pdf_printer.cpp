// A printer that makes PDF: "pdf:FILE" or "pdf:|COMMAND". The job's bytes are
// kept in a spool file while it runs; when it ends, the PDF renderer lays
// them out on QUENDLE_PAPER as a dot-matrix printer would print them and
// makes one whole PDF: FILE is replaced by it, or COMMAND is then run with it
// as standard input. A job that fails, or is let go unfinished, leaves FILE
// as it was and runs no command.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/devices/paper.h"
#include "platform/devices/pdf_renderer.h"
#include "platform/devices/printer_target.h"
#include "platform/os/descriptor_io.h"
#include "platform/os/owned_fd.h"
#include "platform/os/replacement_file.h"
#include "platform/os/trusted_links.h"
#include "platform/os/user_notes.h"

namespace quendle::platform {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPdfMark = "pdf:";
constexpr std::string_view kCommandMark = "|";
constexpr std::size_t kBlockSize = 1 << 16;

// A file with no name in `directory`, gone when closed. Returns the
// descriptor, or -1 with errno set.
int openAnonymousFile(const fs::path& directory) {
    int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
    // A file system without unnamed files: a named one, unlinked at once.
    std::string name = (directory / "QUXXXXXX").string();
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.c_str());
    return fd;
}

// What kind of entry `file` is when it is there and is not a regular file
// ("a FIFO"), following a link; empty otherwise.
std::string notARegularFile(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
    if (S_ISCHR(st.st_mode)) return "a character device";
    if (S_ISBLK(st.st_mode)) return "a block device";
    if (S_ISFIFO(st.st_mode)) return "a FIFO";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    if (S_ISDIR(st.st_mode)) return "a directory";
    return "not a file";
}

fs::path temporaryDirectory() {
    const char* dir = std::getenv("TMPDIR");
    return dir != nullptr && *dir != '\0' ? fs::path(dir) : fs::path("/tmp");
}

// Where the PDF goes once rendered: a replacement beside FILE, renamed over
// it, or a temporary file handed to the command.
class PdfStore {
public:
    virtual ~PdfStore() = default;
    // The directory the job's spool is kept in.
    virtual fs::path spoolDirectory() const = 0;
    // A job of no page is left out altogether.
    virtual bool skipsEmpty() const = 0;
    // Renders the spooled job into the store and delivers it; returns the
    // renderer's notes.
    virtual std::vector<std::string> deliver(const PdfRendering& rendering, int spool) = 0;
};

class FileStore : public PdfStore {
public:
    FileStore(std::string target, std::string_view file) : target_(std::move(target)) {
        if (file.empty()) {
            throw printerError(code::kDeviceTimeout, target_, "no file named", ENOENT);
        }
        // Made absolute now, so the job lands where it was asked for even if
        // the current directory changes before it ends.
        std::error_code failure;
        named_ = fs::absolute(fs::path(file), failure);
        if (failure) throw printerError(code::kDeviceTimeout, target_, failure.value());
        requireReplaceable();
        failingAs([](int) { return code::kDeviceTimeout; },
                  [&] { replacement_.emplace(directoryOf(file_)); });
    }

    fs::path spoolDirectory() const override { return directoryOf(file_); }

    // A job that printed nothing still replaces the file, with a blank page,
    // so that the file always shows the last job.
    bool skipsEmpty() const override { return false; }

    std::vector<std::string> deliver(const PdfRendering& rendering, int spool) override {
        int output = -1;
        failingAs(transferErrorCode, [&] { output = replacement_->duplicate(); });
        std::vector<std::string> notes;
        {
            OwnedFd pdf(output);
            notes = renderPdf(rendering, spool, pdf.get());
        }
        // Looked at again: the entry may have changed while the job ran.
        requireReplaceable();
        failingAs(transferErrorCode, [&] { replacement_->commit(file_); });
        return notes;
    }

private:
    // Only a regular file, or a name not there yet, is replaced by the PDF:
    // a device, a FIFO or a socket (or a link to one), or a link that may
    // not be followed, is a printer that cannot be reached, and stays as it
    // is. A link that may be followed leads to the file replaced.
    void requireReplaceable() {
        try {
            file_ = followTrustedLinks(named_);
        } catch (const UntrustedLink& e) {
            std::string_view reason = e.what();
            reason.remove_prefix(std::min(reason.size(), named_.string().size() + 2));
            throw printerError(code::kDeviceTimeout, target_, reason, 0);
        } catch (const Error& e) {
            throw printerError(code::kDeviceTimeout, target_, e.sysErrno());
        }
        std::string kind = notARegularFile(file_);
        if (kind.empty()) return;
        throw printerError(code::kDeviceTimeout, target_,
                           kind + ", not a regular file; left as it is", 0);
    }

    // Runs a file operation, its failure reported as the printer's.
    template <typename CodeOf, typename Operation>
    void failingAs(CodeOf codeOf, Operation operation) {
        try {
            operation();
        } catch (const Error& e) {
            if (e.sysErrno() == 0) throw;
            throw printerError(codeOf(e.sysErrno()), target_, e.sysErrno());
        }
    }

    std::string target_;
    // The file as named, and the file it leads to.
    fs::path named_;
    fs::path file_;
    std::optional<ReplacementFile> replacement_;
};

class CommandStore : public PdfStore {
public:
    CommandStore(std::string target, std::string_view command, const PrinterSettings& settings)
        : target_(std::move(target)),
          command_{std::string(kCommandMark) + std::string(command), settings.output,
                   settings.stallLimit} {}

    fs::path spoolDirectory() const override { return temporaryDirectory(); }

    // A job that printed nothing is not sent: it would cost a sheet.
    bool skipsEmpty() const override { return true; }

    // The command reads the whole PDF, then its exit status tells how it went.
    std::vector<std::string> deliver(const PdfRendering& rendering, int spool) override {
        OwnedFd pdf(openAnonymousFile(temporaryDirectory()));
        if (pdf.get() < 0) fail();
        std::vector<std::string> notes = renderPdf(rendering, spool, pdf.get());
        if (::lseek(pdf.get(), 0, SEEK_END) == 0) return notes;
        if (::lseek(pdf.get(), 0, SEEK_SET) != 0) fail();
        try {
            std::unique_ptr<PrinterTarget> command = openCommandPrinter(command_);
            char block[kBlockSize];
            for (;;) {
                ssize_t n = readSome(pdf.get(), block, sizeof block);
                if (n < 0) fail();
                if (n == 0) break;
                command->write({block, static_cast<std::size_t>(n)});
            }
            command->finish();
        } catch (const Error& e) {
            throw underOwnName(e);
        }
        return notes;
    }

private:
    [[noreturn]] void fail() { throw printerError(transferErrorCode(errno), target_, errno); }

    // The command's failure told under the PDF printer's name.
    Error underOwnName(const Error& e) const {
        std::string_view what = e.what();
        std::string commandPrefix = "printer " + command_.target + ": ";
        if (!what.starts_with(commandPrefix)) return e;
        return printerError(e.code(), target_, what.substr(commandPrefix.size()), e.sysErrno());
    }

    std::string target_;
    PrinterSettings command_;
};

std::unique_ptr<PdfStore> openStore(const PrinterSettings& settings, std::string_view destination) {
    if (destination.starts_with(kCommandMark)) {
        return std::make_unique<CommandStore>(settings.target,
                                              destination.substr(kCommandMark.size()), settings);
    }
    return std::make_unique<FileStore>(settings.target, destination);
}

// The paper, a failure told under the printer's name.
const Paper& readyPaper(const std::string& target) {
    try {
        return paperFromEnvironment();
    } catch (const Error& e) {
        throw printerError(e.code(), target, e.what(), e.sysErrno());
    }
}

class PdfPrinter : public PrinterTarget {
public:
    PdfPrinter(const PrinterSettings& settings, std::string_view destination)
        : rendering_{settings.target, readyPaper(settings.target), false, settings.stallLimit},
          store_(openStore(settings, destination)),
          spool_(openAnonymousFile(store_->spoolDirectory())) {
        if (spool_.get() < 0) throw printerError(code::kDeviceTimeout, rendering_.target, errno);
        rendering_.skipEmpty = store_->skipsEmpty();
    }

    void write(std::string_view bytes) override {
        if (int err = writeAll(spool_.get(), bytes); err != 0) {
            throw printerError(transferErrorCode(err), rendering_.target, err);
        }
    }

    void finish() override {
        for (const std::string& note : store_->deliver(rendering_, spool_.get())) {
            tellUser("printer " + rendering_.target + ": " + note);
        }
    }

private:
    PdfRendering rendering_;
    std::unique_ptr<PdfStore> store_;
    OwnedFd spool_;
};

}  // namespace

std::optional<std::string_view> pdfDestination(std::string_view target) {
    if (!target.starts_with(kPdfMark)) return std::nullopt;
    return target.substr(kPdfMark.size());
}

std::unique_ptr<PrinterTarget> openPdfPrinter(const PrinterSettings& settings,
                                              std::string_view destination) {
    return std::make_unique<PdfPrinter>(settings, destination);
}

}  // namespace quendle::platform
