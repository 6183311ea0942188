/*
 * Prints the name and address of each card as a label, after one header label from begin(). Both
 * methods build a whole label as one TextBlock and write it at once. Position on the paper rests
 * on the number of line ends, so header and record must stay the same height.
 */
#include "export/printer_codes.h"
#include "export/programs.h"
#include "export/text_block.h"

namespace quendle::exporter {

namespace {

using cardfile::Field;
using cardfile::WorkingRecord;

// Labels of 6 lines each; only the address part of a card is printed.
class LabelWriter : public RecordWriter {
public:
    void begin(Job& job) override {
        announcePrinting(job);
        // The switch back from condensed print takes a line of its own and is the sixth line end
        // of the header. Without it the labels that follow would stay condensed.
        job.out.write(TextBlock()
                          .line()
                          .line("These labels were printed using ")
                          .line("          Obbelin")
                          .line()
                          .line(kCondensedOn, "Source File: ", job.source)
                          .line(kCondensedOff)
                          .bytes());
    }

    void write(Job& job, const WorkingRecord& r) override {
        // One empty line, three of text and two empty ones make the 6; a line added here must be
        // taken from the empty ones.
        job.out.write(TextBlock()
                          .line()
                          .line(fieldOf(r, Field::Name))
                          .line(fieldOf(r, Field::Address))
                          .line(fieldOf(r, Field::City), ", ", fieldOf(r, Field::State))
                          .emptyLines(2)
                          .bytes());
    }
};

}  // namespace

const Program kObbelin{
    "                                  Obbelin ",
    "Prints Quendle data files on 3.5 by 15/16 one across labels.",
    Form::Printer,
    [] { return std::unique_ptr<RecordWriter>(std::make_unique<LabelWriter>()); },
};

}  // namespace quendle::exporter
