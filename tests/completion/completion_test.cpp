// Bash and zsh complete each program's command line: the card manager
// directories, the utilities card files (else any file) and their device
// names, cardport its commands, options, formats and the files of each
// command.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace quendle::test {
namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

bool haveBashCompletion() {
    // Looks at this one path only; an installation elsewhere counts as absent and the tests are
    // skipped.
    return fs::exists("/usr/share/bash-completion/bash_completion");
}

bool haveZsh() {
    ProgramRun run;
    // The -f option keeps the user's startup files out, so their settings cannot change the
    // result.
    run.args = {"zsh", "-f", "-c", "true"};
    return runTool(run).status == 0;
}

// Runs a helper script in `dir` with the words of the line as separate arguments and returns what
// it prints, one candidate per line. An empty last word is passed on as an empty argument, which
// asks for everything that may stand there.
Words completed(const fs::path& dir, const Words& line, bool zsh = false) {
    ProgramRun run;
    run.args = {"bash", "--norc", "--noprofile", QUENDLE_COMPLETE_WORDS, QUENDLE_COMPLETION};
    if (zsh) run.args = {"zsh", "-f", QUENDLE_ZSH_COMPLETE_WORDS, QUENDLE_ZSH_COMPLETION_DIR};
    run.args.insert(run.args.end(), line.begin(), line.end());
    run.cwd = dir;
    ProgramResult result = runTool(run);
    EXPECT_EQ(result.status, 0) << result.err;
    Words words;
    std::istringstream out(result.out);
    for (std::string word; std::getline(out, word);) {
        // Reading whole lines keeps a candidate with blanks in one piece. Blank lines are dropped,
        // so a run that offers nothing gives an empty list, which the cases write as {}.
        if (!word.empty()) words.push_back(word);
    }
    return words;
}

struct Case {
    Words line;  // the last word is the one completed
    Words offered;
};

class CompletionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This skips every test of the fixture, the zsh one included.
        if (!haveBashCompletion()) GTEST_SKIP() << "bash-completion is not installed";
        // The names cover both spellings of the card file extension, one file of no known kind,
        // and one each for vCard and CSV. Adding a file here changes the expected lists below.
        for (const char* file : {"QUIL.DAT", "old.dat", "notes.txt", "people.vcf", "list.csv"}) {
            writeFile(dir_ / file, "");
        }
        fs::create_directory(dir_ / "contacts");
    }

    void expectAll(const std::vector<Case>& cases, bool zsh = false) {
        for (const Case& c : cases) {
            std::string line;
            // The brackets make an empty last word visible in a failure message, as in
            // [trunsel][].
            for (const std::string& word : c.line) line += "[" + word + "]";
            // The order counts too: the expected lists stand in byte order, with capitals before
            // small letters, as in "QUIL.DAT", "contacts", "old.dat".
            EXPECT_EQ(completed(dir_.path(), c.line, zsh), c.offered) << line;
        }
    }

    TempDir dir_;
};

TEST_F(CompletionTest, TheCardManagerTakesADirectory) {
    expectAll({
        {{"quendle", ""}, {"contacts"}},
        {{"quendle", "--v"}, {"--version"}},
        {{"quendle", "contacts", ""}, {}},
    });
}

TEST_F(CompletionTest, TheUtilitiesTakeCardFilesAndTheirDevices) {
    // Device names match whatever the case of the letters typed, so "l" finds LPT1. No card file
    // starts with "l", so the fallback to any file adds list.csv. Each program has its own
    // devices: "c" gives pindrel CON but no COM1, which sandrick does offer. A line that already
    // has all its files offers nothing more.
    expectAll({
        {{"trunsel", ""}, {"QUIL.DAT", "contacts", "old.dat"}},
        {{"trunsel", "QUIL.DAT", "o"}, {"old.dat"}},
        // No card file starts so: any file does.
        {{"trunsel", "n"}, {"notes.txt"}},
        {{"divarn", "QUIL.DAT", "A.DAT", "B.DAT", ""}, {}},
        {{"obbelin", ""}, {"CON", "NUL", "QUIL.DAT", "contacts", "old.dat"}},
        {{"pindrel", "c"}, {"CON", "contacts"}},
        {{"pindrel", "QUIL.DAT", ""}, {}},
        {{"lorvent", "QUIL.DAT", "l"}, {"LPT1", "list.csv"}},
        {{"sandrick", "QUIL.DAT", "co"}, {"COM1", "COM2", "CON", "contacts"}},
        {{"sandrick", "QUIL.DAT", "p"}, {"PRN", "people.vcf"}},
        {{"lorvent", "--"}, {"--help", "--version"}},
    });
}

TEST_F(CompletionTest, CardportTakesItsCommandsOptionsFormatsAndEachCommandsFiles) {
    // The format chosen earlier on the line narrows the files: import offers both list.csv and
    // people.vcf without one, drops people.vcf after "--from csv", and leaves only the directory
    // after "--from vdir". In the joined form "--from=v" the candidates are the bare values,
    // without the option in front. The vdir format is offered for import but not for export.
    expectAll({
        {{"cardport", ""}, {"--help", "--version", "export", "import", "sync"}},
        {{"cardport", "s"}, {"sync"}},
        {{"cardport", "import", "--"}, {"--from", "--verbose"}},
        {{"cardport", "import", "--from", ""}, {"csv", "json", "vcard", "vdir"}},
        {{"cardport", "import", "--from=v"}, {"vcard", "vdir"}},
        {{"cardport", "import", ""}, {"QUIL.DAT", "contacts", "list.csv", "old.dat", "people.vcf"}},
        {{"cardport", "import", "--from", "csv", ""},
         {"QUIL.DAT", "contacts", "list.csv", "old.dat"}},
        {{"cardport", "import", "--from", "vdir", ""}, {"contacts"}},
        {{"cardport", "export", "--"}, {"--to"}},
        {{"cardport", "export", "--to", ""}, {"csv", "json", "vcard"}},
        {{"cardport", "export", ""}, {"QUIL.DAT", "contacts", "old.dat"}},
        {{"cardport", "export", "--to", "vcard", "QUIL.DAT", ""}, {"contacts", "people.vcf"}},
        {{"cardport", "sync", ""}, {"QUIL.DAT", "contacts", "old.dat"}},
        {{"cardport", "sync", "QUIL.DAT", ""}, {"contacts"}},
        {{"cardport", "sync", "QUIL.DAT", "contacts", ""}, {}},
    });
}

// Zsh, in an interactive shell on a pseudo-terminal, offers the same; its
// matches are the words themselves (directories without their slash).
TEST_F(CompletionTest, ZshCompletesTheSameWords) {
    if (!haveZsh()) GTEST_SKIP() << "zsh is not installed";
    // One list differs from bash: for an empty word after cardport zsh offers the three commands
    // without --help and --version.
    expectAll(
        {
            {{"quendle", ""}, {"contacts"}},
            {{"trunsel", ""}, {"QUIL.DAT", "contacts", "old.dat"}},
            {{"obbelin", ""}, {"CON", "NUL", "QUIL.DAT", "contacts", "old.dat"}},
            {{"lorvent", "QUIL.DAT", "l"}, {"LPT1", "list.csv"}},
            {{"cardport", ""}, {"export", "import", "sync"}},
            {{"cardport", "import", "--from", ""}, {"csv", "json", "vcard", "vdir"}},
            {{"cardport", "export", "--to", ""}, {"csv", "json", "vcard"}},
            {{"cardport", "sync", "QUIL.DAT", ""}, {"contacts"}},
        },
        true);
}

}  // namespace
}  // namespace quendle::test
