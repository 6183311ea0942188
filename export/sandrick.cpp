/*
 * Writes each card as one line of quoted, comma-separated fields. begin() only announces the
 * conversion, so the destination starts directly with the first record and holds no header.
 */
#include <string>

#include "export/programs.h"
#include "export/text_block.h"

namespace quendle::exporter {

namespace {

class DelimitedWriter : public RecordWriter {
public:
    void begin(Job& job) override { announceConversion(job); }

    // Every field in double quotes, joined by commas; nothing inside a field
    // is escaped.
    void write(Job& job, const cardfile::WorkingRecord& record) override {
        std::string line;
        for (const std::string& field : record) {
            // A quote is already in the line after the first field, even an empty one, so this
            // test skips the comma just once. Seven empty fields give seven pairs of quotes and
            // six commas.
            if (!line.empty()) line += ',';
            line += '"';
            line += field;
            line += '"';
        }
        job.out.write(TextBlock().line(line).bytes());
    }
};

}  // namespace

const Program kSandrick{
    "                                   Sandrick",
    "  Converts Quendle data files to Delimited ASCII data files. ",
    Form::Converter,
    [] { return std::unique_ptr<RecordWriter>(std::make_unique<DelimitedWriter>()); },
    true,
};

}  // namespace quendle::exporter
