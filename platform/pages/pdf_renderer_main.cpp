/*
 * Runs the PDF renderer program; its result becomes the exit status.
 */
#include "platform/pages/pdf_job.h"

int main(int argc, char** argv) {
    return quendle::platform::pdfRendererMain(argc, argv);
}
