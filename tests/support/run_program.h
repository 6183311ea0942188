// Runs a built program as a real process: arguments and standard input in,
// standard output, standard error and exit status out.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quendle::test {

struct ProgramResult {
    std::string out;
    std::string err;
    int status = -1;  // exit status, or 128 + signal
};

struct ProgramRun {
    std::vector<std::string> args;
    std::string input;
    std::filesystem::path cwd;
    // Set (or, with an empty value, removed) in the child's environment.
    std::map<std::string, std::string> env;
    // Runs the program through this command, e.g. {"strace", "-f", ...}.
    std::vector<std::string> wrapper;
};

// The path of a program built by this project (from QUENDLE_BIN).
std::filesystem::path programPath(const std::string& name);

// The names of the programs this project installs.
std::vector<std::string> installedPrograms();

ProgramResult runProgram(const std::string& name, const ProgramRun& run);

// The same for an installed tool, found on PATH: args[0] names it.
ProgramResult runTool(const ProgramRun& run);

// strace is installed and may trace here.
bool straceUsable();

}  // namespace quendle::test
