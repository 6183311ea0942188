/*
 * Prints each card's seven fields on a rotary card, after one header card from begin(). Each
 * method sends a complete card in a single write, and the next card starts where the line ends of
 * the last one stop. A change to the lines of either method must therefore keep its total.
 */
#include "export/printer_codes.h"
#include "export/programs.h"
#include "export/text_block.h"

namespace quendle::exporter {

namespace {

using cardfile::Field;
using cardfile::WorkingRecord;

// Cards of 13 lines each; the printer is positioned by the line count alone.
class RotaryCardWriter : public RecordWriter {
public:
    void begin(Job& job) override {
        announcePrinting(job);
        // Three lines, 3 empty, the source line and 6 empty: 3 + 3 + 1 + 6 = 13, the height of a
        // card.
        job.out.write(TextBlock()
                          .line()
                          .line("These cards were printed using ")
                          .line("          Pindrel")
                          .emptyLines(3)
                          .line("** The source file was ", job.source, " **")
                          .emptyLines(6)
                          .bytes());
    }

    void write(Job& job, const WorkingRecord& r) override {
        // Nine lines, the last holding just the switch out of condensed print, and 4 empty ones
        // make 13. Empty fields still take their line, so a card without a second number keeps the
        // note in place. The note is condensed to get more characters on its line.
        job.out.write(TextBlock()
                          .line()
                          .line(fieldOf(r, Field::Name))
                          .line(fieldOf(r, Field::Address))
                          .line(fieldOf(r, Field::City), ", ", fieldOf(r, Field::State))
                          .line(fieldOf(r, Field::Phone1))
                          .line(fieldOf(r, Field::Phone2))
                          .line()
                          .line(kCondensedOn, fieldOf(r, Field::Note))
                          .line(kCondensedOff)
                          .emptyLines(4)
                          .bytes());
    }
};

}  // namespace

// makeWriter is a plain function pointer, so the lambda can convert to it only while it captures
// nothing.
const Program kPindrel{
    "                          Pindrel ",
    "    Prints Quendle data files on Rolodex type cards. ",
    Form::Printer,
    [] { return std::unique_ptr<RecordWriter>(std::make_unique<RotaryCardWriter>()); },
};

}  // namespace quendle::exporter
