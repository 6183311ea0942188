/*
 * Turns runs of text into a PDF that cairo streams out through a callback. run() and endPage()
 * draw on one cairo context and finish() closes the surface; meanwhile cairo may call deliver()
 * with bytes for the caller's write function. An exception cannot pass through cairo's C code, so
 * deliver() stores it in writeFailure_, and check(), called after each page and at the finish,
 * throws it again.
 */
#include "platform/pages/pdf_document.h"

#include <cairo-pdf.h>

#include <string>
#include <utility>

#include "platform/os/error.h"

namespace quendle::platform {

namespace {

constexpr double kPointsPerInch = 72;

Error cairoError(int errorCode, cairo_status_t status) {
    return Error(errorCode, std::string("PDF: ") + cairo_status_to_string(status));
}

}  // namespace

PdfDocument::PdfDocument(const Paper& paper, Write write) : write_(std::move(write)) {
    // cairo sizes a PDF surface in points, so a width of 8.5 inches becomes 612.
    surface_ = cairo_pdf_surface_create_for_stream(&PdfDocument::deliver, this,
                                                   paper.widthInches * kPointsPerInch,
                                                   paper.heightInches * kPointsPerInch);
    context_ = cairo_create(surface_);
    if (cairo_status(context_) != CAIRO_STATUS_SUCCESS) {
        // A constructor that throws gets no destructor call, so both handles are released here,
        // after the status has been read.
        cairo_status_t status = cairo_status(context_);
        cairo_destroy(context_);
        cairo_surface_destroy(surface_);
        throw cairoError(code::kDeviceUnavailable, status);
    }
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "Quendle");
    try {
        drawing_ = std::make_unique<PageDrawing>(context_, paper);
    } catch (...) {
        cairo_destroy(context_);
        cairo_surface_destroy(surface_);
        throw;
    }
}

PdfDocument::~PdfDocument() {
    drawing_.reset();
    cairo_destroy(context_);
    // An unfinished document is dropped; nothing more need reach `write`.
    write_ = [](std::string_view) {};
    cairo_surface_destroy(surface_);
}

cairo_status_t PdfDocument::deliver(void* self, const unsigned char* data, unsigned int length) {
    auto* document = static_cast<PdfDocument*>(self);
    // After one failure no more bytes are passed on, so the first exception is the one kept.
    if (document->writeFailure_) return CAIRO_STATUS_WRITE_ERROR;
    try {
        document->write_({reinterpret_cast<const char*>(data), length});
    } catch (...) {
        document->writeFailure_ = std::current_exception();
        return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
}

void PdfDocument::check() {
    // The stored exception comes first, as cairo itself knows only a general write error.
    if (writeFailure_) std::rethrow_exception(writeFailure_);
    cairo_status_t status = cairo_surface_status(surface_);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_status(context_);
    if (status != CAIRO_STATUS_SUCCESS) throw cairoError(code::kDeviceFault, status);
}

void PdfDocument::run(const PrintRun& run) {
    drawing_->draw(run);
}

void PdfDocument::endPage() {
    ++pages_;
    cairo_show_page(context_);
    check();
}

void PdfDocument::finish() {
    cairo_surface_finish(surface_);
    check();
}

}  // namespace quendle::platform
