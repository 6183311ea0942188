// The PDF renderer program, run by the PDF printer when a job ends, so that
// the printing programs need no drawing library. It is found relative to the
// running executable only (QUENDLE_PDF_RENDERER from the build), never on
// PATH.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/devices/paper.h"

namespace quendle::platform {

std::filesystem::path pdfRendererPath();

struct PdfRendering {
    std::string target;  // the printer, for its error texts and notes
    const Paper& paper;
    bool skipEmpty;  // a job of no page makes no PDF at all
    std::chrono::milliseconds stallLimit;
};

// Runs the renderer on the job in `spool`, read from its start, writing the
// PDF to `output`. Returns its notes on the job, for the user once the PDF
// has been delivered. The renderer is bound by the stall rule: stopped when it reads
// nothing of the job for the stall limit, or does not end within the limit
// once it has read it all (device time-out). Throws Error: device
// unavailable when the renderer cannot be run, its own error code and text
// when it fails, device fault when it ends otherwise.
std::vector<std::string> renderPdf(const PdfRendering& rendering, int spool, int output);

}  // namespace quendle::platform
