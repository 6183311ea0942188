// One print job made into a PDF: the printer's bytes laid out on the paper
// and drawn with the print faces. The work of the PDF renderer program, kept
// out of the printing programs so that they need no drawing library.
#pragma once

#include <cstdint>

#include "platform/devices/paper.h"

namespace quendle::platform {

struct PdfJobResult {
    int pages;
    std::int64_t skippedCodes;  // unknown control codes left out
};

// Reads the job from `input` to its end and writes the whole PDF to
// `output`. A job of no page makes a blank page, or no output at all when
// `skipEmpty`. Throws Error: device unavailable when no print face is
// installed, else the printer's code for a failed read or write
// (transferErrorCode), with the system's text.
PdfJobResult renderPdfJob(int input, int output, const Paper& paper, bool skipEmpty);

// The PDF renderer program: `quendle-pdf --paper NAME [--skip-empty]`, the
// job on standard input, the PDF on standard output. Each line on standard
// error is a note on the job ("2 unknown control codes skipped") or, last,
// why it failed; the exit status is 0 or the printer error code of the
// failure (kDeviceUnavailable, kDeviceTimeout, kDeviceFault, kOutOfPaper or
// kDeviceIoError).
int pdfRendererMain(int argc, char** argv);

}  // namespace quendle::platform
