// obbelin beside a stand-in PDF renderer, in the place a printing program
// looks for it: what the renderer is handed, and how each way it can fail
// becomes the printer's error while the earlier PDF stays.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/export/export_fixtures.h"
#include "tests/support/temp_dir.h"

namespace quendle::test {
namespace {

namespace fs = std::filesystem;

const std::string kJones = card({"JONES, MARY", "2 ELM ROAD", "SALEM", "OR"});

class StandInRendererTest : public ::testing::Test {
protected:
    StandInRendererTest() {
        fs::create_directories(obbelin_.parent_path());
        fs::create_directories(renderer_.parent_path());
        fs::copy_file(programPath("obbelin"), obbelin_);
        fs::create_directory(work_);
        writeFile(work_ / "CARDS.DAT", kJones);
        writeFile(work_ / "cards.pdf", "EARLIER PDF");
    }

    // The renderer becomes this shell script; "" leaves none.
    void renderer(const std::string& script) {
        if (script.empty()) return;
        writeFile(renderer_, "#!/bin/sh\n" + script + "\n");
        fs::permissions(renderer_, fs::perms::owner_all);
    }

    ProgramResult print(const std::string& target = "pdf:cards.pdf") {
        ProgramRun run =
            runIn(work_, {"CARDS.DAT"}, {{"QUENDLE_LPT1", target}, {"QUENDLE_PAPER", "Label"}});
        run.args.insert(run.args.begin(), obbelin_.string());
        return runTool(run);
    }

    std::vector<std::string> workFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(work_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir root_;
    fs::path obbelin_ = root_ / "bin" / "obbelin";
    fs::path renderer_ =
        (root_ / "bin" / QUENDLE_PDF_RENDERER_DIR / "quendle-pdf").lexically_normal();
    fs::path work_ = root_ / "work";
};

// The job's bytes on standard input, the paper as an argument, the PDF taken
// from standard output; its notes go to the user under the printer's name.
TEST_F(StandInRendererTest, GetsTheJobAndThePaperAndItsPdfReplacesTheFile) {
    renderer(
        "echo \"$@\" > \"$0.args\"; cat > \"$0.job\"; printf '%%PDF-1.5 stand-in';"
        " echo 'a note' >&2");
    ProgramResult result = print();
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("Print Job Complete."), std::string::npos) << result.out;
    EXPECT_EQ(result.err, "printer pdf:cards.pdf: a note\n");
    EXPECT_EQ(readFile(work_ / "cards.pdf"), "%PDF-1.5 stand-in");
    EXPECT_EQ(readFile(renderer_.string() + ".args"), "--paper label\n");
    // The title label, then the card's.
    std::string job = readFile(renderer_.string() + ".job");
    EXPECT_NE(job.find("JONES, MARY\r\n2 ELM ROAD\r\nSALEM, OR"), std::string::npos) << job;
    EXPECT_EQ(workFiles(), (std::vector<std::string>{"CARDS.DAT", "cards.pdf"}));

    // A command target asks for no PDF at all when no page was laid out, and
    // an empty output runs no command.
    ProgramResult piped = print("pdf:|touch ran; cat > piped.pdf");
    EXPECT_EQ(piped.status, 0) << piped.out << piped.err;
    EXPECT_EQ(readFile(renderer_.string() + ".args"), "--paper label --skip-empty\n");
    EXPECT_EQ(readFile(work_ / "piped.pdf"), "%PDF-1.5 stand-in");
    renderer("cat > /dev/null");
    ProgramResult empty = print("pdf:|touch ran-again");
    EXPECT_EQ(empty.status, 0) << empty.out << empty.err;
    EXPECT_FALSE(fs::exists(work_ / "ran-again"));
}

struct RendererFailure {
    const char* what;
    std::string script;
    int status;  // obbelin's run-time error
    std::string note;
};

TEST_F(StandInRendererTest, EachFailureIsThePrintersErrorAndTheEarlierPdfStays) {
    const std::string missing = "cannot run " + renderer_.string() + ": No such file or directory";
    const RendererFailure failures[] = {
        {"no renderer", "", 152, missing},
        {"reports a full disk", "cat > /dev/null; echo 'No space left on device' >&2; exit 27", 159,
         "No space left on device"},
        {"reports its own fault", "cat > /dev/null; echo 'PDF: out of memory' >&2; exit 25", 160,
         "PDF: out of memory"},
        {"exits with another status", "cat > /dev/null; printf '%%PDF'; exit 3", 160,
         "PDF renderer exited with status 3"},
        {"crashes", "cat > /dev/null; printf '%%PDF'; kill -SEGV $$", 160,
         "PDF renderer ended by signal 11"},
        {"reads nothing", "exec sleep 60", 152, "PDF renderer took nothing for 5 s"},
        {"never ends", "cat > /dev/null; exec sleep 60", 152,
         "PDF renderer did not end within 5 s of its input"},
    };
    for (const RendererFailure& f : failures) {
        SCOPED_TRACE(f.what);
        renderer(f.script);
        ProgramResult result = print();
        EXPECT_EQ(result.status, f.status) << result.out;
        EXPECT_NE(result.out.find("Runtime error " + std::to_string(f.status)), std::string::npos)
            << result.out;
        EXPECT_EQ(result.err, "printer pdf:cards.pdf: " + f.note + "\n");
        EXPECT_EQ(readFile(work_ / "cards.pdf"), "EARLIER PDF");
        EXPECT_EQ(workFiles(), (std::vector<std::string>{"CARDS.DAT", "cards.pdf"}));
    }
}

}  // namespace
}  // namespace quendle::test
