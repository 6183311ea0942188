/*
 * Writes the fixed texts of a run to the Console and picks their colour and wording. The title
 * clears the screen first, and the two refusals and the completion text follow the program's form
 * or the error met. These functions return nothing and stop nothing: after an "Aborted" text it is
 * up to the caller to end the run. The two announce functions are called from the record writers'
 * begin() and write to job.screen, leaving job.out untouched.
 */
#include "export/frame_screens.h"

namespace quendle::exporter {

void showTitle(Console& screen, const Program& program) {
    screen.clear();
    screen.setColour(palette::kLightCyan);
    screen.line(program.nameLine);
    screen.line();
    screen.line(program.purposeLine);
}

void showParameterError(Console& screen, Form form) {
    screen.setColour(palette::kLightRed);
    if (form == Form::Converter) {
        screen.line("No Files Specified.");
        screen.line("You must specify a source file.");
        screen.line("Destination file will default to \"Con\" if not specified.");
        screen.line("Conversion Aborted.");
    } else {
        screen.line("Command Line Parameter Error. ");
        screen.line("You must specify one source file. ");
        screen.line("Print Job Aborted. ");
    }
}

void showSameFileRefusal(Console& screen) {
    screen.setColour(palette::kLightRed);
    screen.line("Source and destination are the same file.");
    screen.line("Conversion Aborted.");
}

void showCompletion(Console& screen, const Program& program) {
    screen.line();
    screen.setColour(palette::kLightGreen);
    screen.line(program.form == Form::Converter ? "Conversion Process Complete."
                                                : "Print Job Complete.");
    screen.setColour(palette::kLightGrey);
    // Comes after the text, and just for a program whose table entry asks for it; the others leave
    // the background as it is.
    if (program.resetsBackground) screen.setBackground(palette::kBlack);
}

void announceConversion(Job& job) {
    // In console mode the cards themselves go to the screen, so no text is written here.
    if (job.consoleMode) {
        job.screen.setColour(palette::kYellow);
        return;
    }
    job.screen.line("    Converting Quendle file " + job.source + " to Text file " +
                    job.destination + ".  ");
    job.screen.line();
}

void announcePrinting(Job& job) {
    job.screen.line("    Printing Quendle file " + job.source + ".  ");
    job.screen.line();
}

}  // namespace quendle::exporter
