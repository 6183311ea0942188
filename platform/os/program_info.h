// --help and --version: every program answers them when one is its only
// argument, before it opens anything (printer, card file, terminal).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quendle::platform {

// The version of the whole package, the same for every program.
std::string_view packageVersion();

// "quendle 1.0.0" for the card manager, "NAME (quendle) 1.0.0" for the others.
std::string versionLine(std::string_view program);

// When `args` (the arguments after the program name) is exactly "--help" or
// "--version": writes `help` or the version line to standard output and
// returns the exit status (0, or 1 when standard output cannot be written).
// Otherwise none: the program goes on with its own command line.
std::optional<int> answerInfoRequest(std::span<const std::string> args, std::string_view program,
                                     std::string_view help);

}  // namespace quendle::platform
