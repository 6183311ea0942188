// The PDF printer as poppler's tools see what it makes: pages of the paper's
// size, text at its place in its print, the font embedded, and one whole
// PDF a job or none.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/devices/printer.h"
#include "platform/os/error.h"
#include "tests/support/pdf_reading.h"
#include "tests/support/temp_dir.h"

namespace quendle::platform {
namespace {

namespace fs = std::filesystem;
using test::pdfFonts;
using test::pdfLines;
using test::pdfPageCount;
using test::pdfPageSize;
using test::PdfRun;
using test::pdfRuns;
using test::PdfWord;
using test::pdfWords;

constexpr double kPica = 7.2;  // points

class PaperSetting {
public:
    explicit PaperSetting(const char* name) { ::setenv("QUENDLE_PAPER", name, 1); }
    ~PaperSetting() { ::unsetenv("QUENDLE_PAPER"); }
};

void printJob(const std::string& destination, std::string_view bytes) {
    Printer printer("pdf:" + destination, CommandOutput::Discarded);
    printer.write(bytes);
    printer.close();
}

std::vector<std::string> filesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

struct PaperCase {
    const char* name;
    int lines;
    const char* size;
    // A sheet's grid is drawn smaller inside its margin; labels and cards at
    // full size, column 1 two columns in.
    bool sheet;
};

class PdfPaperTest : public ::testing::TestWithParam<PaperCase> {};

// One line more than a page holds: the last runs on to a second page.
TEST_P(PdfPaperTest, PagesOfThePaperSizeWithLinesAtTheirPlaces) {
    const PaperCase& paper = GetParam();
    PaperSetting setting(paper.name);
    test::TempDir dir;
    std::string bytes;
    for (int line = 1; line <= paper.lines + 1; ++line) {
        bytes += std::string(line % 3, ' ') + "LINE " + std::to_string(line) + "\r\n";
    }
    printJob((dir / "out.pdf").string(), bytes);

    EXPECT_EQ(pdfPageCount(dir / "out.pdf"), 2);
    EXPECT_EQ(pdfPageSize(dir / "out.pdf"), paper.size);
    std::vector<PdfWord> words = pdfWords(dir / "out.pdf", 1);
    ASSERT_EQ(words.size(), 2u * paper.lines);
    for (int line = 1; line <= paper.lines; ++line) {
        EXPECT_EQ(words[2 * (line - 1)].text, "LINE");
        EXPECT_EQ(words[2 * (line - 1) + 1].text, std::to_string(line));
    }
    std::vector<PdfWord> last = pdfWords(dir / "out.pdf", 2);
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[1].text, std::to_string(paper.lines + 1));

    // Six lines to the inch and ten characters to the inch, both scaled by
    // one factor: 1 on labels and cards, a little less on sheets.
    double scale = (words.back().top - words.front().top) / ((paper.lines - 1) * 12.0);
    if (paper.sheet) {
        EXPECT_GT(scale, 0.9);
        EXPECT_LT(scale, 1);
    } else {
        EXPECT_NEAR(scale, 1, 1e-3);
        EXPECT_NEAR(words[0].left, 3 * kPica, 0.1);
    }
    EXPECT_NEAR(words[0].right - words[0].left, 4 * kPica * scale, 0.1);
    // Lines 1 and 2 are indented one and two columns.
    EXPECT_NEAR(words[2].left - words[0].left, kPica * scale, 0.1);
    EXPECT_NEAR(words[2].top - words[0].top, 12 * scale, 0.1);
    // Line 1 starts at the page's top edge, or its grid's.
    EXPECT_NEAR(last[0].top, words[0].top, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Papers, PdfPaperTest,
                         ::testing::Values(PaperCase{"letter", 66, "612 x 792 pts (letter)", true},
                                           PaperCase{"A4", 70, "595.276 x 841.89 pts (A4)", true},
                                           PaperCase{"label", 6, "252 x 72 pts", false},
                                           PaperCase{"card", 13, "288 x 156 pts", false}),
                         [](const auto& c) { return std::string(c.param.name); });

// Every column of every line, letters with ascenders and descenders among
// them, lies a quarter inch inside each edge, where nearly every printer
// prints; centred across the sheet, and touching the margin above and below,
// where the grid's height is what limits it.
TEST(PdfPrinterTest, ASheetsWholeGridLiesInsideAQuarterInchMargin) {
    struct Sheet {
        const char* name;
        int lines;
        double width, height;
    };
    for (const Sheet& sheet : {Sheet{"letter", 66, 612, 792}, Sheet{"a4", 70, 595.276, 841.89}}) {
        SCOPED_TRACE(sheet.name);
        PaperSetting setting(sheet.name);
        test::TempDir dir;
        std::string bytes;
        for (int line = 0; line < sheet.lines; ++line) {
            bytes += std::string(80, line % 2 == 0 ? 'W' : 'g') + "\r\n";
        }
        printJob((dir / "out.pdf").string(), bytes);
        ASSERT_EQ(pdfPageCount(dir / "out.pdf"), 1);
        std::vector<PdfWord> words = pdfWords(dir / "out.pdf", 1);
        ASSERT_EQ(words.size(), static_cast<std::size_t>(sheet.lines));
        double left = sheet.width, top = sheet.height, right = sheet.width, bottom = sheet.height;
        for (const PdfWord& word : words) {
            EXPECT_EQ(word.text.size(), 80u);
            left = std::min(left, word.left);
            top = std::min(top, word.top);
            right = std::min(right, sheet.width - word.right);
            bottom = std::min(bottom, sheet.height - word.bottom);
        }
        constexpr double kMargin = 18, kRounding = 1e-3;
        EXPECT_GE(left, kMargin - kRounding);
        EXPECT_GE(right, kMargin - kRounding);
        EXPECT_NEAR(left, right, 0.1);
        EXPECT_GE(top, kMargin - kRounding);
        EXPECT_GE(bottom, kMargin - kRounding);
        EXPECT_LT(top, kMargin + 0.1);
        EXPECT_LT(bottom, kMargin + 0.1);
    }
}

TEST(PdfPrinterTest, PrintModesShowAsBoldAndCondensedAndCp437AsItsGlyphs) {
    PaperSetting setting("card");
    test::TempDir dir;
    testing::internal::CaptureStderr();
    printJob((dir / "out.pdf").string(),
             "\x1bU\x01\x1b"
             "EHEAVY\x1b"
             "F \x1bGSTRUCK\x1bH PLAIN\r\n"
             "PICA TEXT \x0f"
             "CONDENSED \x12"
             "AFTER\r\n"
             "\xc9\xcd\xbb \x82\x81\xa4\x07\x1b@\r\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "printer pdf:" + (dir / "out.pdf").string() + ": 2 unknown control codes skipped\n");

    EXPECT_EQ(pdfLines(dir / "out.pdf", 1),
              (std::vector<std::string>{"  HEAVY STRUCK PLAIN", "  PICA TEXT CONDENSED AFTER",
                                        "  \u2554\u2550\u2557 \u00e9\u00fc\u00f1"}));
    // pdftohtml joins and splits runs as it likes; the weight of each
    // character is what counts.
    std::string bold, regular;
    for (const PdfRun& run : pdfRuns(dir / "out.pdf", 1)) {
        for (char c : run.text) {
            if (c != ' ') (run.bold ? bold : regular) += c;
        }
    }
    EXPECT_EQ(bold, "HEAVYSTRUCK");
    EXPECT_EQ(regular.substr(0, 5), "PLAIN");

    // A condensed character is 7/12 of a column wide.
    std::map<std::string, PdfWord> words;
    for (const PdfWord& word : pdfWords(dir / "out.pdf", 1)) words[word.text] = word;
    EXPECT_NEAR(words["PICA"].right - words["PICA"].left, 4 * kPica, 0.1);
    EXPECT_NEAR(words["CONDENSED"].right - words["CONDENSED"].left, 9 * kPica * 7 / 12, 0.1);
    EXPECT_NEAR(words["AFTER"].left, words["PICA"].left + 10 * kPica + 10 * kPica * 7 / 12, 0.1);
}

TEST(PdfPrinterTest, TheFontIsEmbeddedInBothWeights) {
    PaperSetting setting("label");
    test::TempDir dir;
    printJob((dir / "out.pdf").string(),
             "A\x1b"
             "EB\xb3\r\n");
    std::vector<std::string> fonts = pdfFonts(dir / "out.pdf");
    int regular = 0, bold = 0;
    for (const std::string& font : fonts) {
        EXPECT_NE(font.find(" yes yes yes "), std::string::npos)
            << font;  // embedded, subset, unicode
        if (font.find("DejaVuSansMono-Bold ") != std::string::npos) ++bold;
        if (font.find("DejaVuSansMono ") != std::string::npos) ++regular;
    }
    EXPECT_GE(regular, 1);
    EXPECT_GE(bold, 1);
}

TEST(PdfPrinterTest, AJobNotClosedLeavesThePreviousFileAndNothingElse) {
    PaperSetting setting("card");
    test::TempDir dir;
    test::writeFile(dir / "out.pdf", "EARLIER JOB");
    {
        Printer printer("pdf:" + (dir / "out.pdf").string());
        printer.write(std::string(100000, 'x'));
    }
    EXPECT_EQ(test::readFile(dir / "out.pdf"), "EARLIER JOB");
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"out.pdf"});

    printJob((dir / "out.pdf").string(), "NEW JOB\r\n");
    EXPECT_EQ(pdfLines(dir / "out.pdf", 1), std::vector<std::string>{"  NEW JOB"});
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"out.pdf"});
}

TEST(PdfPrinterTest, ACommandGetsTheWholePdfOnlyWhenTheJobEnds) {
    PaperSetting setting("card");
    test::TempDir dir;
    std::string command = "|cat > " + (dir / "piped.pdf").string();
    {
        Printer printer("pdf:" + command);
        printer.write("UNFINISHED\r\n");
    }
    EXPECT_FALSE(fs::exists(dir / "piped.pdf"));
    printJob(command, "PAGE ONE\fPAGE TWO\r\n");
    EXPECT_EQ(pdfPageCount(dir / "piped.pdf"), 2);
    EXPECT_EQ(pdfLines(dir / "piped.pdf", 2), std::vector<std::string>{"  PAGE TWO"});
}

// Print modes alone, as the card manager sends for a card file without cards.
TEST(PdfPrinterTest, AJobThatPrintsNothingIsABlankPageInTheFileAndNoCommand) {
    test::TempDir dir;
    test::writeFile(dir / "out.pdf", "EARLIER JOB");
    const std::string modes =
        "\x1bU\x01\x1b"
        "E\x1bG";
    printJob((dir / "out.pdf").string(), modes);
    EXPECT_EQ(pdfPageCount(dir / "out.pdf"), 1);
    EXPECT_EQ(pdfLines(dir / "out.pdf", 1), std::vector<std::string>{});
    printJob("|touch " + (dir / "ran").string() + "; cat > /dev/null", modes);
    EXPECT_FALSE(fs::exists(dir / "ran"));
}

TEST(PdfPrinterTest, FailuresAreThePrintersErrors) {
    test::TempDir dir;
    struct Failure {
        const char* what;
        std::string destination;
        const char* paper;
        int code;
    };
    const Failure failures[] = {
        {"command exits 3", "|cat > /dev/null; exit 3", "letter", code::kDeviceFault},
        {"command not found", "|no-such-command-here", "letter", code::kDeviceFault},
        {"no such directory", (dir / "missing" / "out.pdf").string(), "letter",
         code::kDeviceTimeout},
        {"no file named", "", "letter", code::kDeviceTimeout},
        {"unknown paper", (dir / "out.pdf").string(), "legal", code::kDeviceUnavailable},
    };
    for (const Failure& f : failures) {
        PaperSetting setting(f.paper);
        try {
            printJob(f.destination, "TEXT\r\n");
            ADD_FAILURE() << f.what << ": no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), f.code) << f.what << ": " << e.what();
        }
    }
    EXPECT_TRUE(filesIn(dir.path()).empty());
}

// A socket bound at `path`, left there when its descriptor is closed.
bool makeSocket(const fs::path& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.string().copy(address.sun_path, sizeof address.sun_path - 1);
    bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// A device, a FIFO or a socket named as the PDF's file, or a link to one, is
// a printer that cannot be reached: nothing is written, and it stays what it
// was (the machine's own devices are such names).
TEST(PdfPrinterTest, ATargetThatIsNoRegularFileIsNotReachedAndStaysAsItIs) {
    test::TempDir dir;
    PaperSetting setting("letter");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    ASSERT_TRUE(makeSocket(dir / "socket"));
    fs::create_symlink(dir / "fifo", dir / "link");
    struct Case {
        const char* name;
        const char* kind;
        fs::file_type type;
    };
    std::vector<Case> cases{{"fifo", "a FIFO", fs::file_type::fifo},
                            {"socket", "a socket", fs::file_type::socket},
                            {"link", "a FIFO", fs::file_type::symlink}};
    // The null device's numbers; only root may make a device node.
    if (::mknod((dir / "device").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0) {
        cases.push_back({"device", "a character device", fs::file_type::character});
    }
    for (const Case& c : cases) {
        const std::string target = "pdf:" + (dir / c.name).string();
        try {
            Printer printer(target, CommandOutput::Discarded);
            ADD_FAILURE() << c.name << ": opened";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), code::kDeviceTimeout) << c.name;
            EXPECT_EQ(std::string(e.what()),
                      "printer " + target + ": " + c.kind + ", not a regular file; left as it is");
        }
        EXPECT_EQ(fs::symlink_status(dir / c.name).type(), c.type) << c.name;
    }
    EXPECT_EQ(filesIn(dir.path()).size(), cases.size());
}

}  // namespace
}  // namespace quendle::platform
