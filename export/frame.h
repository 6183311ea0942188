// The frame shared by the export and print utilities: title screen, check
// of the command line, opening of the card file (and a converter's
// destination, or the printer), a loop that hands every record, its seven
// fields trimmed, to the program's writer, and the closing message. Failures
// end the run with the run-time error report and the error number as exit
// status.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "cardfile/text_stream_reader.h"
#include "export/console.h"
#include "export/output.h"

namespace quendle::exporter {

// Converters take a source and an optional destination ("Con" by default);
// printers exactly one source and print on LPT1.
enum class Form { Converter, Printer };

struct Job {
    Console& screen;
    Output& out;         // the destination, or the printer
    std::string source;  // as typed, cut to 50 characters
    std::string destination;
    // Destination exactly "Con": no header, and a pause after each record
    // when both keyboard and screen are terminals.
    bool consoleMode = false;
};

class RecordWriter {
public:
    virtual ~RecordWriter() = default;
    // What the program writes once, before the first record.
    virtual void begin(Job& job) = 0;
    virtual void write(Job& job, const cardfile::WorkingRecord& record) = 0;
};

inline const std::string& fieldOf(const cardfile::WorkingRecord& record, cardfile::Field field) {
    return record[static_cast<std::size_t>(field)];
}

struct Program {
    std::string_view nameLine;
    std::string_view purposeLine;
    Form form;
    std::unique_ptr<RecordWriter> (*makeWriter)();
    // Sets the background back to black after the completion text.
    bool resetsBackground = false;
};

// Runs `program` with the command line; returns the exit status.
int runFrame(const Program& program, int argc, char** argv);

// The converters' once-only screen output: in console mode the text colour
// yellow, otherwise the line naming source and destination and an empty line.
void announceConversion(Job& job);
// The printers' once-only screen output: the line naming the source and an
// empty line.
void announcePrinting(Job& job);

}  // namespace quendle::exporter
