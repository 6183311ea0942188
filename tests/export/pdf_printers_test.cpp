// pindrel and obbelin printing to a PDF printer: a page for each card or
// label on their own paper, and one whole PDF for a run or none.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/export/export_fixtures.h"
#include "tests/support/pdf_reading.h"
#include "tests/support/temp_dir.h"

namespace quendle::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The sixth field is empty and the note holds CP437 bytes, so one card covers both a gap in the
// layout and the change of character set.
const std::string kSmith = card({"SMITH, JOHN", "1 MAIN STREET", "SPRINGFIELD", "IL",
                                 "217-555-0100", "", "M\x81LLER'S \xc9\xcd\xbb NOTE"});
const std::string kJones = card({"JONES, MARY", "2 ELM ROAD", "SALEM", "OR"});

class PdfPrinterProgramTest : public ::testing::Test {
protected:
    // The target's file name is relative, so the PDF lands in the test's directory, where the
    // program runs.
    ProgramResult print(const std::string& program, const std::string& paper,
                        const std::string& target = "pdf:cards.pdf") {
        return runProgram(program, runIn(dir_.path(), {"CARDS.DAT"},
                                         {{"QUENDLE_LPT1", target}, {"QUENDLE_PAPER", paper}}));
    }

    // Directory order is unspecified, hence the sort. Comparing the full list also reveals
    // temporary files that a run leaves behind.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_.path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir_;
    // Members are initialised in the order of declaration, so dir_ has to stay above this line.
    fs::path pdf_ = dir_ / "cards.pdf";
};

TEST_F(PdfPrinterProgramTest, ObbelinPrintsALabelAPage) {
    writeFile(dir_ / "CARDS.DAT", kSmith + kJones);
    ProgramResult result = print("obbelin", "label");
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out.substr(result.out.size() - kPrintComplete.size()), kPrintComplete);
    EXPECT_EQ(result.err, "");

    // One label that names the source file comes before the two cards, which makes three pages.
    EXPECT_EQ(pdfPageCount(pdf_), 3);
    // A point is 1/72 inch: 252 by 72 points is a label of 3.5 by 1 inch.
    EXPECT_EQ(pdfPageSize(pdf_), "252 x 72 pts");
    // pdftotext drops the blank line above the first text; each label's
    // first text is on its second line.
    EXPECT_EQ(pdfLines(pdf_, 1), (Lines{"  These labels were printed using", "            Obbelin",
                                        "", "  Source File: CARDS.DAT"}));
    EXPECT_EQ(pdfLines(pdf_, 2), (Lines{"  SMITH, JOHN", "  1 MAIN STREET", "  SPRINGFIELD, IL"}));
    EXPECT_EQ(pdfLines(pdf_, 3), (Lines{"  JONES, MARY", "  2 ELM ROAD", "  SALEM, OR"}));
    // line() counts from 0, so 1 is the second line.
    for (int page = 1; page <= 3; ++page) EXPECT_EQ(pdfWords(pdf_, page).front().line(), 1);
    // The source line, the fifth, is condensed: 7/12 of a column a character.
    for (const PdfWord& word : pdfWords(pdf_, 1)) {
        // A normal column is 7.2 points wide, ten to the inch, and a condensed one 4.2. "Source"
        // has six characters and must be 25.2 points wide, not 43.2. Counting bytes with size()
        // works because this page holds only ASCII.
        double columns = word.line() == 4 ? 7.0 / 12 : 1;
        EXPECT_NEAR(word.right - word.left, 7.2 * columns * static_cast<double>(word.text.size()),
                    0.1)
            << word.text;
    }
    EXPECT_EQ(files(), (std::vector<std::string>{"CARDS.DAT", "cards.pdf"}));
}

TEST_F(PdfPrinterProgramTest, PindrelPrintsACardAPageWithItsNoteCondensed) {
    writeFile(dir_ / "CARDS.DAT", kSmith + kJones);
    ProgramResult result = print("pindrel", "card");
    EXPECT_EQ(result.status, 0) << result.out << result.err;

    EXPECT_EQ(pdfPageCount(pdf_), 3);
    EXPECT_EQ(pdfPageSize(pdf_), "288 x 156 pts");
    EXPECT_EQ(pdfLines(pdf_, 1), (Lines{"  These cards were printed using", "            Pindrel",
                                        "", "", "", "  ** The source file was CARDS.DAT **"}));
    EXPECT_EQ(pdfLines(pdf_, 2),
              (Lines{"  SMITH, JOHN", "  1 MAIN STREET", "  SPRINGFIELD, IL", "  217-555-0100", "",
                     "", "  M\u00fcLLER'S \u2554\u2550\u2557 NOTE"}));
    std::vector<PdfWord> words = pdfWords(pdf_, 2);
    // The loop below counts back three words from the end; with fewer words the unsigned index
    // would wrap.
    ASSERT_GE(words.size(), 3u);
    EXPECT_EQ(words.front().line(), 1);
    // The note, on the eighth line, is condensed.
    EXPECT_EQ(words.back().line(), 7);
    const std::string note[] = {"M\u00fcLLER'S", "\u2554\u2550\u2557", "NOTE"};
    // Lengths in characters, written out because size() would count UTF-8 bytes: the first word
    // has 8 characters in 9 bytes. At 4.2 points each the words are 33.6, 12.6 and 16.8 points
    // wide.
    const double noteLength[] = {8, 3, 4};
    for (std::size_t i = 0; i < 3; ++i) {
        const PdfWord& word = words[words.size() - 3 + i];
        EXPECT_EQ(word.text, note[i]);
        EXPECT_NEAR(word.right - word.left, 4.2 * noteLength[i], 0.1) << word.text;
    }
}

TEST_F(PdfPrinterProgramTest, ARunThatFailsLeavesTheEarlierPdf) {
    writeFile(pdf_, "EARLIER PDF");
    // The first card is good and the second stops the run, so the failure comes in the middle of
    // the job and not before it.
    writeFile(dir_ / "CARDS.DAT", kSmith + card({"SEC\rOND"}));
    ProgramResult result = print("obbelin", "label");
    EXPECT_EQ(result.status, 100) << result.out;
    EXPECT_EQ(result.out.find("Complete."), std::string::npos);
    // The old content is still there and no partial file lies beside it: a new PDF may take the
    // name only when the run has succeeded.
    EXPECT_EQ(readFile(pdf_), "EARLIER PDF");
    EXPECT_EQ(files(), (std::vector<std::string>{"CARDS.DAT", "cards.pdf"}));
}

TEST_F(PdfPrinterProgramTest, ACommandGetsThePdfAndItsFailureIsAWriteFault) {
    writeFile(dir_ / "CARDS.DAT", kJones);
    ProgramResult piped = print("obbelin", "label", "pdf:|cat > piped.pdf");
    EXPECT_EQ(piped.status, 0) << piped.out << piped.err;
    EXPECT_EQ(pdfPageCount(dir_ / "piped.pdf"), 2);

    // cat reads the whole PDF before the shell exits with 3, so the exit status is the only sign
    // of failure; no write to the pipe has to break.
    const std::string failing = "pdf:|cat > /dev/null; exit 3";
    ProgramResult failed = print("obbelin", "label", failing);
    EXPECT_EQ(failed.status, 160);
    EXPECT_NE(failed.out.find("Runtime error 160 at 0008:0001."), std::string::npos) << failed.out;
    EXPECT_EQ(failed.out.find("Complete."), std::string::npos);
    EXPECT_EQ(failed.err, "printer " + failing + ": command exited with status 3\n");
}

TEST_F(PdfPrinterProgramTest, AParameterErrorMakesNoPdfAndRunsNoCommand) {
    for (const std::string target : {"pdf:cards.pdf", "pdf:|cat > piped.pdf"}) {
        ProgramResult result =
            runProgram("obbelin", runIn(dir_.path(), {}, {{"QUENDLE_LPT1", target}}));
        EXPECT_EQ(result.status, 0);
        EXPECT_NE(result.out.find("Print Job Aborted."), std::string::npos) << result.out;
    }
    // The shell would create piped.pdf before cat read a byte, so an empty directory proves that
    // the command was never started.
    EXPECT_EQ(files(), std::vector<std::string>{});
}

// Without QUENDLE_PAPER the paper is the system's, as libpaper finds it:
// PAPERSIZE, else the file PAPERCONF names, else letter (PAPERCONF naming no
// file stands in for a machine without /etc/papersize). On either sheet
// every word lies a quarter inch (18 points) inside every edge.
TEST_F(PdfPrinterProgramTest, ObbelinPrintsOnTheSystemsPaperInsideItsMargins) {
    std::string labels;
    for (int i = 0; i < 30; ++i) {
        labels += card({"NAME " + std::to_string(i), "ADDRESS", "CITY", "ST"});
    }
    writeFile(dir_ / "CARDS.DAT", labels);
    // The comment line and the blanks around a4 have to be skipped for the size to be recognised.
    writeFile(dir_ / "papersize", "# the office printer\n  a4  \n");
    struct Setting {
        const char* paperSize;
        std::string paperConf;
        const char* size;
        double width, height;
    };
    const std::string a4File = (dir_ / "papersize").string();
    const std::string noFile = (dir_ / "none").string();
    // The first and third rows show that PAPERSIZE wins over the file, the second that an empty
    // PAPERSIZE counts as not set. In the last row an unsupported size gives letter and does not
    // fall through to the file's a4.
    for (const Setting& setting :
         {Setting{"a4", noFile, "595.276 x 841.89 pts (A4)", 595.276, 841.89},
          Setting{"", a4File, "595.276 x 841.89 pts (A4)", 595.276, 841.89},
          Setting{"Letter", a4File, "612 x 792 pts (letter)", 612, 792},
          Setting{"", noFile, "612 x 792 pts (letter)", 612, 792},
          Setting{"legal", a4File, "612 x 792 pts (letter)", 612, 792}}) {
        SCOPED_TRACE(std::string(setting.paperSize) + " " + setting.paperConf);
        ProgramResult result = runProgram("obbelin", runIn(dir_.path(), {"CARDS.DAT"},
                                                           {{"QUENDLE_LPT1", "pdf:cards.pdf"},
                                                            {"QUENDLE_PAPER", ""},
                                                            {"PAPERSIZE", setting.paperSize},
                                                            {"PAPERCONF", setting.paperConf}}));
        ASSERT_EQ(result.status, 0) << result.out << result.err;
        EXPECT_EQ(pdfPageSize(pdf_), setting.size);
        int pages = pdfPageCount(pdf_);
        EXPECT_EQ(pages, 3);
        std::size_t words = 0;
        for (int page = 1; page <= pages; ++page) {
            for (const PdfWord& word : pdfWords(pdf_, page)) {
                ++words;
                EXPECT_GE(word.left, 18) << word.text;
                EXPECT_GE(word.top, 18) << word.text;
                EXPECT_LE(word.right, setting.width - 18) << word.text;
                EXPECT_LE(word.bottom, setting.height - 18) << word.text;
            }
        }
        // Pages without words would pass the margin checks unseen. Each label has five words, such
        // as NAME, 0, ADDRESS, "CITY," and ST, so thirty labels give 150, well above the 120 asked
        // for.
        EXPECT_GT(words, 30u * 4);
    }
}

TEST_F(PdfPrinterProgramTest, AnUnknownPaperIsAPrinterNotReady) {
    writeFile(dir_ / "CARDS.DAT", kJones);
    // The same word in PAPERSIZE quietly gives letter, but in QUENDLE_PAPER it is refused, and the
    // message lists what is accepted.
    ProgramResult result = print("pindrel", "legal");
    EXPECT_EQ(result.status, 152);
    EXPECT_EQ(result.err,
              "printer pdf:cards.pdf: QUENDLE_PAPER is legal, not letter, a4, label or card\n");
    EXPECT_FALSE(fs::exists(pdf_));
}

TEST_F(PdfPrinterProgramTest, AFifoNamedAsThePdfIsAPrinterNotReadyAndStays) {
    writeFile(dir_ / "CARDS.DAT", kJones);
    // Opening a FIFO for writing normally blocks until a reader comes, and there is none here, so
    // the program has to look at the file type first or the test would hang.
    ASSERT_EQ(::mkfifo(pdf_.c_str(), 0644), 0);
    ProgramResult result = print("pindrel", "card");
    EXPECT_EQ(result.status, 152);
    EXPECT_NE(result.out.find("Runtime error 152 at 0001:0000."), std::string::npos) << result.out;
    EXPECT_EQ(result.err, "printer pdf:cards.pdf: a FIFO, not a regular file; left as it is\n");
    // Moving a finished PDF onto the name would have replaced the FIFO, so its type is checked as
    // well as its presence.
    EXPECT_TRUE(fs::is_fifo(pdf_));
    EXPECT_EQ(files(), (std::vector<std::string>{"CARDS.DAT", "cards.pdf"}));
}

}  // namespace
}  // namespace quendle::test
