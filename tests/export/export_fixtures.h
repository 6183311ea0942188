// Card files, expected screens and program runs for the export and print
// utilities' tests.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/run_program.h"

namespace quendle::test {

// One 151-byte record holding `fields` in field order, the rest empty.
std::string card(std::initializer_list<std::string_view> fields);

// Each line followed by CR LF.
std::string crlf(std::initializer_list<std::string_view> lines);

// The title screen of `program` as it comes on a redirected standard output.
std::string titleScreen(std::string_view program);

// The closing message of a converter or a printer.
inline const std::string kConversionComplete = crlf({"", "Conversion Process Complete."});
inline const std::string kPrintComplete = crlf({"", "Print Job Complete."});

// A test case's description as a test name: other than letters and digits
// become "_".
std::string caseName(std::string_view what);

// A run with `args` in `dir`, with `env` added.
ProgramRun runIn(const std::filesystem::path& dir, std::vector<std::string> args,
                 std::map<std::string, std::string> env = {});

// The same with LPT1 going to `printer` (a file, a device or "|command").
ProgramRun printTo(const std::filesystem::path& dir, const std::string& printer,
                   std::vector<std::string> args);

// `run` under strace with `options` (which calls to trace and tamper with).
// Leak checking is off there: it cannot work under a tracer.
ProgramRun underStrace(ProgramRun run, std::vector<std::string> options);

}  // namespace quendle::test
