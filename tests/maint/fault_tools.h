// Tools of the fault tests: failing or interrupting chosen system calls with
// strace, and a small file system of its own in a private mount namespace.
// A test skips when its tool cannot be used here.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace quendle::test {

// strace is installed and may trace here.
bool straceUsable();

// A wrapper for ProgramRun that runs the program under strace, logs the
// calls of `syscall` (and all writes) to `log` and tampers with them as
// `tamper` says ("error=ENOSPC:when=3", "signal=TERM:when=2"; empty for
// none). With `onlyPaths`, only calls on those files are logged and tampered
// with (strace compares a path as the program passes it, and a descriptor's
// path in full).
std::vector<std::string> straceWrapper(const std::filesystem::path& log, const std::string& syscall,
                                       const std::string& tamper,
                                       const std::vector<std::filesystem::path>& onlyPaths = {});

// The calls of `syscall` in a log: those the loader makes before the
// program's first write, and those after it.
struct CallCounts {
    int startUp = 0;
    int run = 0;
};
CallCounts countCalls(const std::filesystem::path& log, const std::string& syscall);

// A tmpfs of `size` ("48k") mounted on `mountPoint` in a private mount
// namespace, filled with the entries of `seed` before the program runs in
// it, and copied to `result` after.
struct SmallDisk {
    std::filesystem::path mountPoint;
    std::string size;
    std::filesystem::path seed;
    std::filesystem::path result;
};
// The program runs with the small disk as its current directory. Nothing
// when no mount namespace with a tmpfs can be made here.
std::optional<ProgramResult> runOnSmallDisk(const std::string& program,
                                            const std::vector<std::string>& args,
                                            const SmallDisk& disk);

// Runs a command, output discarded; true on exit status 0.
bool runQuietly(const std::vector<std::string>& command);

}  // namespace quendle::test
