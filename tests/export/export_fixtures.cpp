/*
 * Builds both ends of an export or print test: the card bytes a program reads and the text it
 * should write, along with the description of the run between them. The run builders only fill in
 * a ProgramRun and start nothing; the caller passes it to runProgram. They build on one another,
 * so printTo is runIn with one variable set, and underStrace wraps a run made by either.
 */
#include "tests/export/export_fixtures.h"

#include <cctype>
#include <cstdlib>

#include "cardfile/card_record.h"

namespace quendle::test {

using cardfile::CardRecord;
using cardfile::kAllFields;

std::string card(std::initializer_list<std::string_view> fields) {
    CardRecord record;
    std::size_t i = 0;
    // at() throws when more texts are given than a record has fields.
    for (std::string_view text : fields) record.setField(kAllFields.at(i++), text);
    return std::string(record.bytes());
}

std::string crlf(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

std::string titleScreen(std::string_view program) {
    const std::map<std::string_view, std::pair<std::string, std::string>> titles{
        {"lorvent",
         {std::string(26, ' ') + "Lorvent", "    Converts Quendle data files to Text files. "}},
        {"sandrick",
         {std::string(35, ' ') + "Sandrick",
          "  Converts Quendle data files to Delimited ASCII data files. "}},
        {"pindrel",
         {std::string(26, ' ') + "Pindrel ",
          "    Prints Quendle data files on Rolodex type cards. "}},
        {"obbelin",
         {std::string(34, ' ') + "Obbelin ",
          "Prints Quendle data files on 3.5 by 15/16 one across labels."}},
    };
    // An unknown program name throws here. The views passed to crlf point into the local map,
    // which lives until the text has been built.
    const auto& [name, purpose] = titles.at(program);
    return crlf({name, "", purpose});
}

std::string caseName(std::string_view what) {
    std::string name(what);
    for (char& c : name) {
        // isalnum is undefined for negative values, which a plain char may hold.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

ProgramRun runIn(const std::filesystem::path& dir, std::vector<std::string> args,
                 std::map<std::string, std::string> env) {
    ProgramRun run;
    run.args = std::move(args);
    run.cwd = dir;
    run.env = std::move(env);
    return run;
}

ProgramRun printTo(const std::filesystem::path& dir, const std::string& printer,
                   std::vector<std::string> args) {
    return runIn(dir, std::move(args), {{"QUENDLE_LPT1", printer}});
}

ProgramRun underStrace(ProgramRun run, std::vector<std::string> options) {
    // The trace goes to /dev/null to stay out of the program's own error output.
    run.wrapper = {"strace", "-o", "/dev/null"};
    run.wrapper.insert(run.wrapper.end(), options.begin(), options.end());
    run.env["ASAN_OPTIONS"] = "detect_leaks=0";
    return run;
}

}  // namespace quendle::test
