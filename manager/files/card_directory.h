// The directory the card manager works in: the one named as its argument,
// else the current one. Card files, the parameter file and the file list
// live there.
#pragma once

#include <iosfwd>
#include <optional>
#include <span>
#include <string>

namespace quendle::manager {

// Makes the directory named in `args` (the arguments after the program name)
// the current one; no argument keeps the current one. Returns none when the
// card manager may start; otherwise the exit status (1) after a message on
// `err`: a directory that cannot be entered, or more than one argument.
std::optional<int> enterCardDirectory(std::span<const std::string> args, std::ostream& err);

}  // namespace quendle::manager
