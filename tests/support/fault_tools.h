// Tools of the fault tests: failing or interrupting chosen system calls with
// strace, and a small file system of its own in a private mount namespace.
// A test skips when its tool cannot be used here.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace quendle::test {

// One kind of system call failed or interrupted by strace.
struct Injection {
    std::string syscall;
    // "error=ENOSPC", or "signal=TERM" to interrupt the program at the call.
    std::string tamper;
    // Only the calls on the file the program is given.
    bool onNamedFileOnly = false;
    // Only the calls after the program wrote a line that begins with this
    // (empty: after its first write).
    std::string after = {};

    bool interrupts() const { return tamper.starts_with("signal"); }
};

// A name for a test of `injection`, such as write_error_ENOSPC.
std::string testNameOf(const Injection& injection);
void PrintTo(const Injection& injection, std::ostream* os);

// A wrapper for ProgramRun that runs the program under strace, logs the
// calls of the injection's kind (and all writes) to `log` and, with `when`
// ("when=3"), tampers with them. `namedFile` is the file the program is
// given, named in full, so that strace knows it by its path and by its
// descriptor alike.
std::vector<std::string> straceWrapper(const std::filesystem::path& log, const Injection& injection,
                                       const std::string& when,
                                       const std::filesystem::path& namedFile);

// The calls to tamper with one by one, numbered as strace counts them, from
// a log of a run without tampering: those after the program's first write
// (the loader's come before) or after its line `after`, or all calls on the
// named file.
std::vector<int> callsToSweep(const std::filesystem::path& log, const Injection& injection);

// Runs the program once as `run` says without tampering ("" for `when`),
// then once for each of its calls with that call tampered with, and hands
// each of these results to `check`. Returns how many calls were swept.
int sweepCalls(const Injection& injection, const std::filesystem::path& log,
               const std::function<ProgramResult(const std::string& when)>& run,
               const std::function<void(const ProgramResult&)>& check);

// A tmpfs of `size` ("48k") mounted on `mountPoint` in a private mount
// namespace, filled with the entries of `seed` before the program runs in
// it, and copied to `result` after.
struct SmallDisk {
    std::filesystem::path mountPoint;
    std::string size;
    std::filesystem::path seed;
    std::filesystem::path result;
    // Filled to the last block before the program runs, with the program's
    // standard error going to a file on it.
    bool filled = false;
};
// The program runs with the small disk as its current directory. Nothing
// when no mount namespace with a tmpfs can be made here.
std::optional<ProgramResult> runOnSmallDisk(const std::string& program,
                                            const std::vector<std::string>& args,
                                            const SmallDisk& disk);

// The program runs in `dir`, bound read-only onto itself in a private mount
// namespace. Nothing when that cannot be made here.
std::optional<ProgramResult> runInReadOnlyDirectory(const std::string& program,
                                                    const std::vector<std::string>& args,
                                                    const std::filesystem::path& dir);

}  // namespace quendle::test
