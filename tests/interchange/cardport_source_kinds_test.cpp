// cardport reading CSV and JSON from sources that are no plain file named by
// its format: a pipe, standard input read part way. The bytes read to
// tell the format must not be lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/interchange/import_fixtures.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace quendle::test {
namespace {

using interchange::bytesOf;
using interchange::record;

struct Kind {
    const char* what;
    // Run by sh with the program as $0 and its arguments after; the source
    // text is in the file "in", and in "padded" after a first line to skip.
    const char* script;
    const char* source;
};

const Kind kKinds[] = {
    {"a regular file", "exec \"$0\" \"$@\"", "in"},
    {"/dev/stdin on a pipe", "cat in | \"$0\" \"$@\"", "/dev/stdin"},
    // As a process substitution gives it: a pipe named by its descriptor.
    {"/dev/fd/3 on a pipe", "cat in | { exec 3<&0 </dev/null; exec \"$0\" \"$@\"; }", "/dev/fd/3"},
    // The stream starts past a page of the file, not on a page's edge.
    {"standard input read past its first line", "{ read -r skip; exec \"$0\" \"$@\"; } <padded",
     "-"},
};

struct Text {
    const char* format;
    std::string bytes;
};

const Text kTexts[] = {
    {"csv", "Name,Phone 1\r\n\"Lee, Ann\",555\r\nDoe,1\r\n"},
    {"json",
     "[\n{\"name\":\"Lee, Ann\",\"phone1\":\"555\"},\n"
     "{\"name\":\"Doe\",\"phone1\":\"1\"}\n]\n"},
};

TEST(CardportImport, CsvAndJsonArriveWholeFromPipesAndOpenFiles) {
    const std::string expected =
        bytesOf({record({"Doe", "", "", "", "1"}), record({"Lee, Ann", "", "", "", "555"})});
    for (const auto& kind : kKinds) {
        for (const auto& text : kTexts) {
            for (const bool named : {false, true}) {
                SCOPED_TRACE(std::string(kind.what) + ", " + text.format +
                             (named ? ", --from" : ""));
                TempDir dir;
                writeFile(dir / "in", text.bytes);
                writeFile(dir / "padded", std::string(5000, '#') + "\n" + text.bytes);
                ProgramRun run;
                run.cwd = dir.path();
                run.wrapper = {"sh", "-c", kind.script};
                run.args = {"import"};
                if (named) run.args.insert(run.args.end(), {"--from", text.format});
                run.args.insert(run.args.end(), {kind.source, "CARDS.DAT"});
                const auto result = runProgram("cardport", run);
                EXPECT_EQ(result.status, 0) << result.err;
                EXPECT_TRUE(result.err.starts_with("cardport: 2 cards added,")) << result.err;
                // A failed import leaves no card file.
                const auto cards = dir / "CARDS.DAT";
                EXPECT_EQ(std::filesystem::exists(cards) ? readFile(cards) : "", expected);
            }
        }
    }
}

}  // namespace
}  // namespace quendle::test
