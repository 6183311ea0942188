// A printer that makes PDF: "pdf:FILE" or "pdf:|COMMAND". The printer's bytes
// are laid out on QUENDLE_PAPER as a dot-matrix printer would print them, and
// each job makes one whole PDF: FILE is replaced by it when the job ends, or
// COMMAND is then run with it as standard input. A job that fails, or is let
// go unfinished, leaves FILE as it was and runs no command.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/paper.h"
#include "platform/pdf_document.h"
#include "platform/print_fonts.h"
#include "platform/print_layout.h"
#include "platform/printer_target.h"
#include "platform/replacement_file.h"
#include "platform/user_notes.h"

namespace quendle::platform {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPdfMark = "pdf:";
constexpr std::string_view kCommandMark = "|";
// cairo hands the PDF out a few bytes at a time.
constexpr std::size_t kBlockSize = 1 << 16;

// Where the PDF is kept until the job ends: beside FILE, to be renamed over
// it, or in a temporary file for the command.
class PdfStore {
public:
    virtual ~PdfStore() = default;
    virtual void write(std::string_view pdf) = 0;
    // `printed` tells whether the job laid out any page.
    virtual void deliver(bool printed) = 0;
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
        file_ = fs::absolute(fs::path(file), failure);
        if (failure) throw printerError(code::kDeviceTimeout, target_, failure.value());
        failingAs([](int) { return code::kDeviceTimeout; },
                  [&] { replacement_.emplace(directoryOf(file_)); });
    }

    void write(std::string_view pdf) override {
        failingAs(transferErrorCode, [&] { replacement_->write(pdf); });
    }

    // A job that printed nothing still replaces the file, with a blank page,
    // so that the file always shows the last job.
    void deliver(bool) override {
        failingAs(transferErrorCode, [&] { replacement_->commit(file_); });
    }

private:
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
    fs::path file_;
    std::optional<ReplacementFile> replacement_;
};

class CommandStore : public PdfStore {
public:
    CommandStore(std::string target, std::string_view command, const PrinterSettings& settings)
        : target_(std::move(target)),
          command_{std::string(kCommandMark) + std::string(command), settings.output,
                   settings.stallLimit},
          spool_(std::tmpfile(), &std::fclose) {
        if (!spool_) throw printerError(code::kDeviceTimeout, target_, errno);
    }

    void write(std::string_view pdf) override {
        if (std::fwrite(pdf.data(), 1, pdf.size(), spool_.get()) != pdf.size()) fail();
    }

    // The command reads the whole PDF, then its exit status tells how it
    // went. A job that printed nothing is not sent: it would cost a sheet.
    void deliver(bool printed) override {
        if (!printed) return;
        std::FILE* spool = spool_.get();
        if (std::fflush(spool) != 0 || std::fseek(spool, 0, SEEK_SET) != 0) fail();
        try {
            std::unique_ptr<PrinterTarget> command = openCommandPrinter(command_);
            char block[kBlockSize];
            std::size_t n;
            while ((n = std::fread(block, 1, sizeof block, spool)) > 0) command->write({block, n});
            if (std::ferror(spool)) fail();
            command->finish();
        } catch (const Error& e) {
            throw underOwnName(e);
        }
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
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> spool_;
};

std::unique_ptr<PdfStore> openStore(const PrinterSettings& settings, std::string_view destination) {
    if (destination.starts_with(kCommandMark)) {
        return std::make_unique<CommandStore>(settings.target,
                                              destination.substr(kCommandMark.size()), settings);
    }
    return std::make_unique<FileStore>(settings.target, destination);
}

// The paper, with the faces to draw on it found: a failure of either told
// under the printer's name.
const Paper& readyPaper(const std::string& target) {
    try {
        printFaces();
        return paperFromEnvironment();
    } catch (const Error& e) {
        throw printerError(e.code(), target, e.what(), e.sysErrno());
    }
}

class PdfPrinter : public PrinterTarget {
public:
    PdfPrinter(const PrinterSettings& settings, std::string_view destination)
        : target_(settings.target),
          paper_(readyPaper(settings.target)),
          store_(openStore(settings, destination)),
          document_(paper_, [this](std::string_view pdf) { keep(pdf); }),
          layout_(paper_.linesPerPage, document_) {
        kept_.reserve(kBlockSize);
    }

    void write(std::string_view bytes) override { layout_.feed(bytes); }

    void finish() override {
        layout_.finish();
        document_.finish();
        store_->write(kept_);
        store_->deliver(document_.pages() > 0);
        if (layout_.skippedCodes() > 0) {
            tellUser("printer " + target_ + ": " + std::to_string(layout_.skippedCodes()) +
                     " unknown control codes skipped");
        }
    }

private:
    void keep(std::string_view pdf) {
        kept_.append(pdf);
        if (kept_.size() < kBlockSize) return;
        store_->write(kept_);
        kept_.clear();
    }

    std::string target_;
    const Paper& paper_;
    std::unique_ptr<PdfStore> store_;
    std::string kept_;
    PdfDocument document_;
    PrintLayout layout_;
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
