/*
 * Builds card file bytes and program runs for the utility tests. Records made here differ only in
 * the name and address given, so a test can work out the expected bytes of a file by calling card
 * or cards again.
 */
#include "tests/maint/maint_fixtures.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "cardfile/card_record.h"
#include "tests/support/temp_dir.h"

namespace quendle::test {

using cardfile::CardRecord;
using cardfile::Field;

std::string card(std::string_view name, std::string_view address) {
    CardRecord record;
    record.setField(Field::Name, name);
    record.setField(Field::Address, address);
    record.setField(Field::City, "SPRINGFIELD");
    record.setField(Field::State, "IL");
    record.setField(Field::Phone1, "217-555-0100");
    record.setField(Field::Note, "A NOTE");
    return std::string(record.bytes());
}

std::string cards(std::initializer_list<std::string_view> names) {
    std::string bytes;
    for (std::string_view name : names) bytes += card(name);
    return bytes;
}

std::vector<std::string> temporaryFiles(const std::filesystem::path& dir) {
    std::vector<std::string> found;
    for (const std::string& name : namesIn(dir)) {
        // Exactly eight letters and digits starting with "QU" match; "CARDS.DAT" fails on its
        // length, its start and its dot.
        bool madeName = name.size() == 8 && name.starts_with("QU") &&
                        std::all_of(name.begin(), name.end(), [](char c) {
                            return std::isalnum(static_cast<unsigned char>(c)) != 0;
                        });
        if (madeName) found.push_back(name);
    }
    return found;
}

ProgramRun runIn(const std::filesystem::path& dir, std::vector<std::string> args) {
    ProgramRun run;
    run.args = std::move(args);
    run.cwd = dir;
    return run;
}

ProgramRun runInOneStream(const std::filesystem::path& dir, std::vector<std::string> args) {
    ProgramRun run = runIn(dir, std::move(args));
    // The shell gets the program as $0 and its arguments as "$@". With exec the program takes the
    // shell's place, so its exit status arrives unchanged.
    run.wrapper = {"sh", "-c", "exec \"$0\" \"$@\" 2>&1"};
    return run;
}

}  // namespace quendle::test
