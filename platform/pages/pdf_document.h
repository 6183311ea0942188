// Laid-out pages as a PDF, one page of the paper's size for each page the
// layout ends, with the print faces embedded. The PDF is handed out in
// pieces as cairo writes it.
#pragma once

#include <cairo.h>

#include <exception>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/devices/paper.h"
#include "platform/pages/page_drawing.h"
#include "platform/pages/print_layout.h"

namespace quendle::platform {

class PdfDocument : public PageSink {
public:
    using Write = std::function<void(std::string_view)>;

    // Throws Error, device unavailable, when no print face is installed or
    // cairo cannot start the document.
    PdfDocument(const Paper& paper, Write write);
    ~PdfDocument() override;
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    void run(const PrintRun& run) override;
    // Throws what `write` threw, or Error for a failure of cairo's.
    void endPage() override;
    // Writes the rest of the document; throws as endPage() does. A document
    // of no page gets one blank page, as a PDF needs one.
    void finish();
    // The pages ended so far.
    int pages() const { return pages_; }

private:
    static cairo_status_t deliver(void* self, const unsigned char* data, unsigned int length);
    void check();

    Write write_;
    std::exception_ptr writeFailure_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* context_ = nullptr;
    std::unique_ptr<PageDrawing> drawing_;
    int pages_ = 0;
};

}  // namespace quendle::platform
