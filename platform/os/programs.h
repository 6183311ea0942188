// Outside programs: the pack utility, the letter program and the interactive
// shell. Programs run directly from an argument vector, never through a shell,
// so no file name or typed text can change what runs.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quendle::platform {

// The directory of the running executable; empty when it cannot be told.
std::filesystem::path executableDirectory();

// Where programs are looked for: the running executable's directory, then
// each directory of PATH (an empty entry meaning the current directory).
std::vector<std::filesystem::path> programDirectories();

// The program a DOS name stands for: in each directory in turn, the name in
// lower case, then as given. Empty when there is none.
std::filesystem::path findProgram(std::string_view name,
                                  const std::vector<std::filesystem::path>& directories);

// Runs program `name` with `args` and waits until it ends. The child has the
// terminal, the environment and the current directory; the caller ignores
// SIGINT and SIGQUIT meanwhile. A program that is not found or cannot be
// executed is reported as "Bad command or file name" on standard error, and
// the call returns 127. Returns the exit status, or 128 + the signal that
// ended it. Throws Error (out of memory) when no process can be started.
int runProgram(std::string_view name, const std::vector<std::string>& args);

// Runs $SHELL, else /bin/sh, interactively on the terminal until the user
// leaves it. Returns as runProgram does.
int runShell();

}  // namespace quendle::platform
