/*
 * Turns each card into a readable block of labelled lines and defines the program entry that hands
 * this writer to the frame. begin() announces the conversion on the screen and, outside console
 * mode, puts a header into the destination. write() then sends one block per record, numbered by a
 * counter that lives in the writer.
 */
#include <cstdint>
#include <string>

#include "export/programs.h"
#include "export/text_block.h"

namespace quendle::exporter {

namespace {

using cardfile::Field;
using cardfile::WorkingRecord;

constexpr std::string_view kRule = "----------------------------------------";

class TextReportWriter : public RecordWriter {
public:
    void begin(Job& job) override {
        announceConversion(job);
        if (job.consoleMode) return;
        job.out.write(TextBlock()
                          .line("This text file was created using Lorvent")
                          .line("The source file was ", job.source)
                          .line()
                          .bytes());
    }

    void write(Job& job, const WorkingRecord& r) override {
        // An empty field still ends its line, so a block makes 12 line ends whatever the card
        // holds; with city and state both empty the sixth line is just ", ". The block is a
        // temporary that lives until write() returns, so an Output must not keep the view it is
        // given.
        job.out.write(TextBlock()
                          .line()
                          .line("-- Record #", std::to_string(recordNumber_), " --")
                          .line(kRule)
                          .line(fieldOf(r, Field::Name))
                          .line(fieldOf(r, Field::Address))
                          .line(fieldOf(r, Field::City), ", ", fieldOf(r, Field::State))
                          .line("N1: ", fieldOf(r, Field::Phone1))
                          .line("N2: ", fieldOf(r, Field::Phone2))
                          .line(fieldOf(r, Field::Note))
                          .line(kRule)
                          .emptyLines(2)
                          .bytes());
        // Counts up after the block is handed over: the first record shows 1, the second 2.
        ++recordNumber_;
    }

private:
    // Wide enough for any file: no wrap at 32,767 records.
    std::int64_t recordNumber_ = 1;
};

}  // namespace

// The extern declaration in export/programs.h gives this const external linkage; without that
// include the main program could not link to it.
const Program kLorvent{
    "                          Lorvent",
    "    Converts Quendle data files to Text files. ",
    Form::Converter,
    [] { return std::unique_ptr<RecordWriter>(std::make_unique<TextReportWriter>()); },
};

}  // namespace quendle::exporter
