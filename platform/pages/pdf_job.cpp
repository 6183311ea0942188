/*
 * Makes one print job into a PDF, from descriptor to descriptor. Each block read goes to the
 * PrintLayout, which draws on the PdfDocument, whose bytes come back through the lambda to
 * PdfOutput and go from there to the output. PdfOutput holds everything until a page is done.
 * pdfRendererMain() wraps this for the command line and turns an Error into an exit status.
 */
#include "platform/pages/pdf_job.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "platform/devices/printer_target.h"
#include "platform/os/descriptor_io.h"
#include "platform/os/error.h"
#include "platform/pages/pdf_document.h"
#include "platform/pages/print_layout.h"

namespace quendle::platform {

namespace {

// cairo hands the PDF out a few bytes at a time.
constexpr std::size_t kBlockSize = 1 << 16;

[[noreturn]] void fail(int err) {
    throw Error(transferErrorCode(err), std::strerror(err), err);
}

// The PDF as cairo writes it, handed on in blocks once handing on is
// allowed: not before the first page is done, so that a job of no page can
// make no output.
class PdfOutput {
public:
    explicit PdfOutput(int fd) : fd_(fd) { kept_.reserve(kBlockSize); }

    void keep(std::string_view pdf) {
        kept_.append(pdf);
        // Until handOn() is called, kept_ may grow past the block size; after it, the next keep()
        // writes all that has gathered. A failed write throws from here into PdfDocument's
        // callback, which stores the exception for its next check().
        if (handingOn_ && kept_.size() >= kBlockSize) flush();
    }

    void handOn() { handingOn_ = true; }

    void flush() {
        if (int err = writeAll(fd_, kept_); err != 0) fail(err);
        kept_.clear();
    }

private:
    int fd_;
    bool handingOn_ = false;
    std::string kept_;
};

}  // namespace

PdfJobResult renderPdfJob(int input, int output, const Paper& paper, bool skipEmpty) {
    PdfOutput pdf(output);
    PdfDocument document(paper, [&](std::string_view bytes) { pdf.keep(bytes); });
    PrintLayout layout(paper.linesPerPage, document);
    char block[kBlockSize];
    for (;;) {
        ssize_t n = readSome(input, block, sizeof block);
        if (n < 0) fail(errno);
        if (n == 0) break;
        layout.feed({block, static_cast<std::size_t>(n)});
        if (document.pages() > 0) pdf.handOn();
    }
    layout.finish();
    int pages = document.pages();
    // With no page and skipEmpty set, the document is left unfinished and kept_ is dropped, so not
    // a byte is written.
    if (pages > 0 || !skipEmpty) {
        document.finish();
        pdf.flush();
    }
    return {pages, layout.skippedCodes()};
}

int pdfRendererMain(int argc, char** argv) {
    const Paper* paper = nullptr;
    bool skipEmpty = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view word = argv[i];
        if (word == "--paper" && i + 1 < argc) {
            paper = paperNamed(argv[++i]);
        } else if (word == "--skip-empty") {
            skipEmpty = true;
        } else {
            // Clearing paper sends an unknown word to the usage text even after a valid --paper. A
            // --paper with no name after it ends up here too.
            paper = nullptr;
            break;
        }
    }
    if (paper == nullptr) {
        std::fputs("usage: quendle-pdf --paper letter|a4|label|card [--skip-empty]\n", stderr);
        return code::kDeviceUnavailable;
    }
    try {
        PdfJobResult result = renderPdfJob(STDIN_FILENO, STDOUT_FILENO, *paper, skipEmpty);
        if (result.skippedCodes > 0) {
            std::fprintf(stderr, "%lld unknown control codes skipped\n",
                         static_cast<long long>(result.skippedCodes));
        }
        return 0;
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return e.code();
    } catch (const std::bad_alloc&) {
        std::fputs("out of memory\n", stderr);
        return code::kDeviceFault;
    }
}

}  // namespace quendle::platform
