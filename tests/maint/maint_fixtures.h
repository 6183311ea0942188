// Small card files and program runs for the split and pack tests.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/run_program.h"

namespace quendle::test {

// One 151-byte record named `name`, its other fields filled in.
std::string card(std::string_view name, std::string_view address = "1 MAIN STREET");
// The records named `names`, one after the other.
std::string cards(std::initializer_list<std::string_view> names);
// A deleted card and an empty record.
inline const std::string kDeletedCard = card("~");
inline const std::string kEmptyRecord = card("");

// The temporary files ("QU" and six characters) left in `dir`.
std::vector<std::string> temporaryFiles(const std::filesystem::path& dir);

// A run with `args` in `dir`.
ProgramRun runIn(const std::filesystem::path& dir, std::vector<std::string> args);
// The same with standard error sent into standard output, as on a terminal.
ProgramRun runInOneStream(const std::filesystem::path& dir, std::vector<std::string> args);

}  // namespace quendle::test
