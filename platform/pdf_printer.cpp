#include "platform/pdf_printer.h"

#include <cerrno>
#include <cstring>
#include <iostream>

#include "platform/error.h"
#include "platform/paper.h"

namespace quendle::platform {

namespace {

constexpr std::string_view kPrefix = "pdf:";
// cairo hands the PDF out a few bytes at a time.
constexpr std::size_t kKeepLimit = 1 << 16;

int transferCode(int err) {
    return err == ENOSPC ? code::kOutOfPaper
           : err == EIO  ? code::kDeviceFault
                         : code::kDeviceIoError;
}

// Runs a file operation, its failure reported as the printer's.
template <typename Operation>
auto asPrinter(const std::string& target, int (*codeOf)(int), Operation operation) {
    try {
        return operation();
    } catch (const Error& e) {
        if (e.sysErrno() == 0) throw;
        throw Error(codeOf(e.sysErrno()), "LPT1 " + target + ": " + std::strerror(e.sysErrno()),
                    e.sysErrno());
    }
}

int openCode(int) {
    return code::kDeviceTimeout;
}

}  // namespace

std::optional<std::string_view> pdfDestination(std::string_view target) {
    if (target.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
    return target.substr(kPrefix.size());
}

PdfPrinter::PdfPrinter(std::string_view destination, CommandOutput output)
    : target_(std::string(kPrefix) + std::string(destination)), output_(output) {
    const Paper& paper = paperFromEnvironment();
    if (!destination.empty() && destination.front() == '|') {
        command_ = destination.substr(1);
        spool_.reset(std::tmpfile());
        if (!spool_) throw failure(code::kDeviceTimeout);
    } else {
        // Made absolute now, so the job lands where it was asked for even if
        // the current directory changes before it ends.
        file_ = std::filesystem::absolute(std::filesystem::path(destination));
        asPrinter(target_, openCode, [&] { replacement_.emplace(directoryOf(file_)); });
    }
    document_.emplace(paper, [this](std::string_view pdf) { keep(pdf); });
    layout_.emplace(paper.linesPerPage, *document_);
}

PdfPrinter::~PdfPrinter() = default;

Error PdfPrinter::failure(int errorCode) const {
    int err = errno;
    return Error(errorCode, "LPT1 " + target_ + ": " + std::strerror(err), err);
}

void PdfPrinter::write(std::string_view bytes) {
    layout_->feed(bytes);
}

void PdfPrinter::keep(std::string_view pdf) {
    kept_.append(pdf);
    if (kept_.size() >= kKeepLimit) flushKept();
}

void PdfPrinter::flushKept() {
    if (replacement_) {
        asPrinter(target_, transferCode, [&] { replacement_->write(kept_); });
    } else if (std::fwrite(kept_.data(), 1, kept_.size(), spool_.get()) != kept_.size()) {
        throw failure(transferCode(errno));
    }
    kept_.clear();
}

void PdfPrinter::close() {
    layout_->finish();
    document_->finish();
    flushKept();
    if (replacement_) {
        asPrinter(target_, transferCode, [&] { replacement_->commit(file_); });
    } else {
        deliverToCommand();
    }
    if (output_ == CommandOutput::Shared && layout_->skippedCodes() > 0) {
        std::cerr << "LPT1 " << target_ << ": " << layout_->skippedCodes()
                  << " unknown printer control codes skipped\n";
    }
}

// The command reads the whole PDF, then its exit status tells how it went.
void PdfPrinter::deliverToCommand() {
    std::FILE* spool = spool_.get();
    if (std::fflush(spool) != 0 || std::fseek(spool, 0, SEEK_SET) != 0) {
        throw failure(transferCode(errno));
    }
    Printer command("|" + command_, output_);
    char block[kKeepLimit];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, spool)) > 0) command.write({block, n});
    if (std::ferror(spool)) {
        throw failure(code::kDeviceIoError);
    }
    command.close();
}

}  // namespace quendle::platform
