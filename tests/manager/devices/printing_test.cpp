// Print the card (Alt-P) and print all cards (Alt-Q), with LPT1 a plain file
// (the exact bytes) or a device that fails.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/manager/devices/file_size_limit.h"
#include "tests/manager/manager_harness.h"
#include "tests/support/card_bytes.h"
#include "tests/support/pdf_reading.h"

namespace quendle::test {
namespace {

using cardfile::CardRecord;
using cardfile::Field;
using platform::Key;
namespace keys = platform::keys;
using test::PdfRun;

// Seven bytes in three escape sequences: ESC U 1, ESC E and ESC G. They open every job; ESC G is
// sent once more after a single card, but not after print all.
const std::string kSetUp{27, 'U', 1, 27, 'E', 27, 'G'};
const std::string kDoubleStrike{27, 'G'};

// Cuts a long text and fills up a short one: "ADAMS" at 30 gets 25 blanks.
std::string padded(std::string_view text, std::size_t width) {
    std::string out(text.substr(0, width));
    out.resize(width, ' ');
    return out;
}

// Eight lines: the seven fields at 30, 30, 15, 8, 14, 14 and 40 characters,
// then an empty line.
std::string cardBlock(const CardRecord& record) {
    // The widths add up to 151; with seven line ends and the empty line a card is 151 + 14 + 2 =
    // 167 bytes, whatever its fields hold.
    const std::pair<Field, std::size_t> widths[] = {
        {Field::Name, 30},   {Field::Address, 30}, {Field::City, 15}, {Field::State, 8},
        {Field::Phone1, 14}, {Field::Phone2, 14},  {Field::Note, 40},
    };
    std::string block;
    for (auto [field, width] : widths) {
        // Trailing blanks are taken off and then put back up to the printed width, so a blank
        // field still gives a full line of blanks.
        block += padded(cardfile::trimTrailingSpaces(record.field(field)), width) + "\r\n";
    }
    return block + "\r\n";
}

// The record is marked and stays in the file, so print all comes across it.
CardRecord deletedCard(std::string_view name) {
    CardRecord record = namedCard(name);
    record.markDeleted();
    return record;
}

class PrintingTest : public ::testing::Test {
protected:
    // The printer file exists and is empty from the start, so printed() can be read even when a
    // job sends nothing.
    void SetUp() override {
        writeFile(printerFile, "");
        usePrinter(printerFile.string());
    }
    void TearDown() override {
        ::unsetenv("QUENDLE_LPT1");
        ::unsetenv("QUENDLE_PAPER");
    }

    // The target can be a path, a command after "|", or either of these after "pdf:". It has to be
    // set before the print key is handled.
    void usePrinter(const std::string& target) { ::setenv("QUENDLE_LPT1", target.c_str(), 1); }
    std::string printed() const { return readFile(printerFile); }

    // Has to stand before printerFile, whose initial value is built from m.dir.
    ManagerHarness m;
    std::filesystem::path printerFile = m.dir / "printer.out";
};

TEST_F(PrintingTest, PrintTheCardSendsTheSetUpTheCardAtFullWidthAndDoubleStrike) {
    CardRecord blanks;  // a blank field prints as a line of blanks
    blanks.setField(Field::Name, "BAKER");
    blanks.setField(Field::Note, std::string(40, 'N'));
    m.writeText("QUIL.DAT", bytesOf({namedCard("ADAMS"), blanks}));
    // Down first, so that the card printed is the one on show and not simply the first in the
    // file.
    m.press({keys::kDown, Key::alt('P')});
    m.start();
    EXPECT_EQ(printed(), kSetUp + cardBlock(blanks) + kDoubleStrike);
    // Written out without cardBlock as a check on it: 7 bytes of set-up are skipped, and the first
    // line is 30 characters and its line end, 32 bytes.
    EXPECT_EQ(printed().substr(7, 32), "BAKER" + std::string(25, ' ') + "\r\n");
    // The nine columns are those of "PRINTING ", which is shown during the job and has to be gone
    // afterwards.
    EXPECT_EQ(m.text(25, 1, 9), std::string(9, ' '));
    EXPECT_EQ(m.state().currentCard, 2);
}

TEST_F(PrintingTest, PrintTheCardAppendsToWhatThePrinterFileHolds) {
    writeFile(printerFile, "EARLIER");
    m.writeCards("QUIL.DAT", {"ADAMS"});
    m.press({Key::alt('P'), Key::alt('P')});
    m.start();
    std::string once = kSetUp + cardBlock(namedCard("ADAMS")) + kDoubleStrike;
    // The target is opened for appending, and each key press is a complete job with its own set-up
    // and ending.
    EXPECT_EQ(printed(), "EARLIER" + once + once);
}

TEST_F(PrintingTest, APrintCommandWritesNothingOverTheScreen) {
    // A spooler's own messages would land on the terminal across the card screen.
    usePrinter("|echo request id is lp-1; echo warning >&2; cat > '" + printerFile.string() + "'");
    m.writeCards("QUIL.DAT", {"ADAMS"});
    m.press({Key::alt('P')});
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // The capture works on the descriptors of the process, which a child inherits, so it catches
    // what the print command writes as well.
    m.start();
    std::string out = ::testing::internal::GetCapturedStdout();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    EXPECT_EQ(printed(), kSetUp + cardBlock(namedCard("ADAMS")) + kDoubleStrike);
}

TEST_F(PrintingTest, PrintAllSendsEveryRecordAndKeepsTheCardOnShow) {
    // A deleted and a blank record stand between two ordinary ones: print all leaves out neither.
    const std::vector<CardRecord> records{namedCard("ADAMS"), deletedCard("BAKER"), CardRecord(),
                                          namedCard("CLARK")};
    m.writeText("QUIL.DAT", bytesOf(records));
    // The run starts from the last card, and reading the others for printing must not change which
    // one is on show.
    m.press({keys::kEnd, Key::alt('Q')});
    m.start();
    // The expected job ends with the last card: there is no second double-strike sequence after
    // it.
    std::string expected = kSetUp;
    for (const auto& record : records) expected += cardBlock(record);
    EXPECT_EQ(printed(), expected);
    // The deletion mark prints as stored.
    EXPECT_NE(printed().find("\r\n\r\n~" + std::string(29, ' ') + "\r\n"), std::string::npos);

    EXPECT_EQ(m.state().currentCard, 4);
    EXPECT_EQ(m.state().record, namedCard("CLARK"));
    EXPECT_EQ(m.text(15, 12, 5), "CLARK");
    EXPECT_EQ(m.text(25, 1, 9), std::string(9, ' '));
}

TEST_F(PrintingTest, PrintAllOnAFileWithoutCardsSendsOnlyTheSetUp) {
    // The five bytes are less than a record, so the loop over the cards has nothing to print, but
    // the set-up has gone out by then.
    m.writeText("QUIL.DAT", "SHORT");  // a fragment: no card to count
    m.press({Key::alt('Q')});
    m.start();
    EXPECT_EQ(printed(), kSetUp);
}

// On a PDF printer each Alt-P and each Alt-Q is one PDF of its own, in bold
// print, as the set-up asks.
TEST_F(PrintingTest, EachPrintJobOnAPdfPrinterIsOnePdf) {
    const std::filesystem::path pdf = m.dir / "cards.pdf";
    usePrinter("pdf:" + pdf.string());
    ::setenv("QUENDLE_PAPER", "card", 1);
    m.writeCards("QUIL.DAT", {"ADAMS", "BAKER", "CLARK"});
    m.press({Key::alt('P'), Key::alt('P')});
    m.start();
    // Two jobs, yet one page: the second PDF takes the place of the first instead of being
    // appended to it.
    EXPECT_EQ(pdfPageCount(pdf), 1);
    // The two blanks are the left margin as pdfLines reports it. The card's empty last line is not
    // in the list, as nothing follows it.
    const std::vector<std::string> adams{"  ADAMS",    "  ADAMS ROAD", "  ADAMSTON",     "  ST",
                                         "  555-0101", "  555-0202",   "  NOTE ON ADAMS"};
    EXPECT_EQ(pdfLines(pdf, 1), adams);
    for (const PdfRun& run : pdfRuns(pdf, 1)) EXPECT_TRUE(run.bold) << run.text;

    // Three cards of 8 lines run on over 13-line pages.
    m.press({Key::alt('Q')});
    m.resume();
    EXPECT_EQ(pdfPageCount(pdf), 2);
    std::vector<std::string> first = adams;
    // The first page takes the 7 lines of ADAMS, the empty line and 5 lines of BAKER, 13 in all.
    // The 2 remaining lines of BAKER open the second page.
    for (const char* line : {"", "  BAKER", "  BAKER ROAD", "  BAKERTON", "  ST", "  555-0101"}) {
        first.push_back(line);
    }
    EXPECT_EQ(pdfLines(pdf, 1), first);
    EXPECT_EQ(pdfLines(pdf, 2),
              (std::vector<std::string>{"  555-0202", "  NOTE ON BAKER", "", "  CLARK",
                                        "  CLARK ROAD", "  CLARKTON", "  ST", "  555-0101",
                                        "  555-0202", "  NOTE ON CLARK"}));
    // The text starts on the top line of the page, so no blank line was put in at the break.
    EXPECT_EQ(pdfWords(pdf, 2).front().line(), 0);
    EXPECT_EQ(m.text(25, 1, 9), std::string(9, ' '));
}

TEST_F(PrintingTest, APdfJobThatFailsPartWayLeavesTheEarlierPdfAndNoTrace) {
    // In a folder of its own, where the job's temporary file would show.
    const std::filesystem::path out = m.dir / "out";
    // The folder is made and the earlier PDF written before the run, so anything else found there
    // at the end comes from the job.
    std::filesystem::create_directory(out);
    writeFile(out / "cards.pdf", "EARLIER PDF");
    usePrinter("pdf:" + (out / "cards.pdf").string());
    std::vector<std::string> names;
    for (int i = 0; i < 400; ++i) names.push_back("NAME " + std::to_string(1000 + i));
    // The card file is written before the limit below is set, as the limit applies to all files
    // this process writes.
    m.writeCards("QUIL.DAT", names);
    m.press({Key::alt('Q')});
    {
        // The PDF of 400 cards is larger than this.
        FileSizeLimit limit(16 * 1024);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(m.start());  // the script ends at the error handler's key
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "printer pdf:" + (out / "cards.pdf").string() + ": File too large\n");
    }
    EXPECT_EQ(m.text(25, 20, 33), "ERROR NUMBER  57  - PRESS ANY KEY");
    // The job did not reach the point where its PDF takes the place of the earlier one.
    EXPECT_EQ(readFile(out / "cards.pdf"), "EARLIER PDF");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(out)) {
        left.push_back(entry.path().filename().string());
    }
    // The earlier PDF is the only file in the folder, so the unfinished one has been removed.
    EXPECT_EQ(left, std::vector<std::string>{"cards.pdf"});
}

// One failing printer: the key that starts the job, the report on the screen and the fuller reason
// on standard error.
struct FailureCase {
    const char* what;
    Key key;
    std::string target;
    std::string message;
    std::string note;  // the line on standard error
    // Cases that do not name a paper get a valid one, so that the paper is not what fails in them.
    const char* paper = "letter";
};

TEST_F(PrintingTest, APrinterFailureIsReportedAndTheSameCardStaysOnShow) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // Opening a FIFO for writing without waiting fails when nobody reads it, which stands for a
    // printer that is not there.
    const std::string fifo = (m.dir / "lp").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A device that is full counts as a printer not ready, a target that cannot be opened as 24, a
    // command that fails as 25 and a bad paper name as 68. The 176 bytes left unread are the whole
    // job for one card: 7 of set-up, 167 of card and 2 of double strike.
    const FailureCase cases[] = {
        {"out of paper, one card", Key::alt('P'), "/dev/full", "PRINTER NOT READY - PRESS ANY KEY",
         "printer /dev/full: No space left on device"},
        {"out of paper, all cards", Key::alt('Q'), "/dev/full", "PRINTER NOT READY - PRESS ANY KEY",
         "printer /dev/full: No space left on device"},
        {"not reachable, one card", Key::alt('P'), "/nonexistent/lp0",
         "ERROR NUMBER  24  - PRESS ANY KEY",
         "printer /nonexistent/lp0: No such file or directory"},
        {"not reachable, all cards", Key::alt('Q'), "/nonexistent/lp0",
         "ERROR NUMBER  24  - PRESS ANY KEY",
         "printer /nonexistent/lp0: No such file or directory"},
        {"a FIFO nobody reads", Key::alt('P'), fifo, "ERROR NUMBER  24  - PRESS ANY KEY",
         "printer " + fifo + ": No such device or address"},
        {"a command that reads nothing", Key::alt('P'), "|sleep 0.1",
         "ERROR NUMBER  25  - PRESS ANY KEY",
         "printer |sleep 0.1: command ended without reading 176 bytes of the job"},
        {"a PDF command that fails", Key::alt('P'), "pdf:|cat > /dev/null; exit 3",
         "ERROR NUMBER  25  - PRESS ANY KEY",
         "printer pdf:|cat > /dev/null; exit 3: command exited with status 3"},
        {"a PDF printer on unknown paper", Key::alt('Q'), "pdf:cards.pdf",
         "ERROR NUMBER  68  - PRESS ANY KEY",
         "printer pdf:cards.pdf: QUENDLE_PAPER is legal, not letter, a4, label or card", "legal"},
        // Never replaced by the PDF.
        {"a PDF file that is a FIFO", Key::alt('P'), "pdf:" + fifo,
         "ERROR NUMBER  24  - PRESS ANY KEY",
         "printer pdf:" + fifo + ": a FIFO, not a regular file; left as it is"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        usePrinter(c.target);
        ::setenv("QUENDLE_PAPER", c.paper, 1);
        // Each case runs twice: this run stops at the report so that it can be read, the second
        // answers it and looks at what remains.
        ManagerHarness reported;
        reported.writeCards("QUIL.DAT", {"ADAMS", "BAKER"});
        // On the second card, so that a return to the first would be noticed.
        reported.press({keys::kDown, c.key});
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(reported.start());  // the script ends at the error handler's key
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.note + "\n");
        // Both forms of the report are 33 characters long, so one width serves for all the cases.
        EXPECT_EQ(reported.text(25, 20, 33), c.message);
        // The notice of the job stays beside the report until a key is pressed.
        EXPECT_EQ(reported.text(25, 1, 9), "PRINTING ");

        ManagerHarness afterKey;
        afterKey.writeCards("QUIL.DAT", {"ADAMS", "BAKER"});
        afterKey.press({keys::kDown, c.key, Key::character(' ')});
        ::testing::internal::CaptureStderr();
        // The error text was checked in the first run; it is captured here to keep it out of the
        // test's output.
        afterKey.start();
        ::testing::internal::GetCapturedStderr();
        // The 65 columns take in both the notice at column 1 and the report, which ends at column
        // 52.
        EXPECT_EQ(afterKey.text(25, 1, 65), std::string(65, ' '));
        EXPECT_EQ(afterKey.state().currentCard, 2);
        EXPECT_EQ(afterKey.state().record, namedCard("BAKER"));
        EXPECT_EQ(afterKey.text(15, 12, 5), "BAKER");
    }
    // The last case asked for a PDF at this path, and the FIFO must still be there.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

TEST_F(PrintingTest, AFailureInsidePrintAllLeavesTheCardOnShowInTheRecordBuffer) {
    // The limit counts from the start of the file, so these bytes are part of it: 4096 + 7 + 167 +
    // 20 = 4290, which leaves 20 bytes for the second card.
    const std::string earlier(4096, 'x');
    writeFile(printerFile, earlier);
    m.writeCards("QUIL.DAT", {"ADAMS", "BAKER", "CLARK"});
    // On card 3; the run fails while card 2 is being printed.
    m.press({keys::kEnd, Key::alt('Q')});
    {
        // Room for the set-up, the first card and part of the second.
        FileSizeLimit limit(earlier.size() + kSetUp.size() + cardBlock(namedCard("ADAMS")).size() +
                            20);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(m.start());  // the script ends at the error handler's key
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "printer " + printerFile.string() + ": File too large\n");
    }
    EXPECT_EQ(m.text(25, 20, 33), "ERROR NUMBER  57  - PRESS ANY KEY");
    std::string firstRun = printed().substr(earlier.size());
    // The comparison ends with the first card, as it is left open how much of the second went out
    // before the failure.
    EXPECT_EQ(firstRun.substr(0, kSetUp.size() + cardBlock(namedCard("ADAMS")).size()),
              kSetUp + cardBlock(namedCard("ADAMS")));
    EXPECT_EQ(m.state().currentCard, 3);
    // The run stopped at card 2, so the buffer must have been given card 3 again on the way out.
    EXPECT_EQ(m.state().record, namedCard("CLARK"));

    // The next command that uses the record buffer finds the card on show there.
    m.press({Key::alt('P')});
    m.resume();
    std::string all = printed();
    std::string card = kSetUp + cardBlock(namedCard("CLARK")) + kDoubleStrike;
    // Without this check a shorter output would make the unsigned subtraction below wrap round.
    ASSERT_GE(all.size(), card.size());
    // Just the end is compared, because the broken-off print of card 2 may lie before it.
    EXPECT_EQ(all.substr(all.size() - card.size()), card);
}

}  // namespace
}  // namespace quendle::test
