// The printer as a PDF: "pdf:FILE" or "pdf:|COMMAND" for LPT1. The printer's
// bytes are laid out on QUENDLE_PAPER as a dot-matrix printer would print
// them, and each job (from opening to close()) makes one whole PDF: FILE is
// replaced by it at close(), or COMMAND is run with it as standard input. A
// job not closed, or failing, leaves FILE as it was and runs no command.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/pdf_document.h"
#include "platform/print_layout.h"
#include "platform/printer.h"
#include "platform/replacement_file.h"

namespace quendle::platform {

// The part of a printer target after "pdf:", when it is a PDF target.
std::optional<std::string_view> pdfDestination(std::string_view target);

class PdfPrinter {
public:
    // `destination` is FILE or "|COMMAND". Throws Error: device unavailable
    // for an unknown paper or no print face, device time-out when no file
    // can be made beside FILE.
    PdfPrinter(std::string_view destination, CommandOutput output);
    ~PdfPrinter();
    PdfPrinter(const PdfPrinter&) = delete;
    PdfPrinter& operator=(const PdfPrinter&) = delete;

    void write(std::string_view bytes);
    // Finishes the PDF and delivers it; a command's failure or non-zero exit
    // is a device fault. Unknown control codes skipped are reported on
    // standard error when the output is shared. Throws Error: out of paper
    // when the disk is full, device fault or device I/O error otherwise.
    void close();

private:
    void keep(std::string_view pdf);
    void flushKept();
    void deliverToCommand();
    // The Error `errorCode` for the failure errno tells of.
    Error failure(int errorCode) const;

    std::string target_;
    CommandOutput output_;
    std::filesystem::path file_;  // empty for a command
    std::string command_;
    std::optional<ReplacementFile> replacement_;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> spool_{nullptr, &std::fclose};
    std::string kept_;
    std::optional<PdfDocument> document_;
    std::optional<PrintLayout> layout_;
};

}  // namespace quendle::platform
