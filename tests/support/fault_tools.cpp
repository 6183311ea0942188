/*
 * Builds the commands that run a program among faults, and reads strace's log to choose which
 * calls to tamper with. In the strace half, sweepCalls makes a plain run that writes the log,
 * callsToSweep numbers the calls found there, and each number goes back to the run as "when=N".
 * The other half hands a shell script to a private mount namespace, with its paths in QT_
 * variables, and turns the statuses kNoSmallDisk and kNotFound into an empty result.
 */
#include "tests/support/fault_tools.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <set>

namespace quendle::test {

namespace {

// The small-disk script ends with this status when it cannot set up.
constexpr int kNoSmallDisk = 90;
// And the shell with this one when unshare is missing.
constexpr int kNotFound = 127;

// ERR is created before dd takes the last blocks, so the redirection finds it already there. The
// status is saved before the clean-up commands overwrite $?, and the copy to QT_RESULT comes
// before the exit because the mount vanishes with its namespace. As ERR is deleted, a filled run's
// error output reaches neither the result directory nor ProgramResult.
constexpr const char* kSmallDiskScript = R"(
mount -t tmpfs -o size="$QT_SIZE" tmpfs "$QT_MOUNT" || exit 90
cp -a "$QT_SEED/." "$QT_MOUNT/" && cd "$QT_MOUNT" || exit 90
if [ -n "$QT_FILL" ]; then
  : > ERR
  dd if=/dev/zero of=FILL bs=4096 2>/dev/null
  "$@" 2>>ERR
else
  "$@"
fi
status=$?
rm -f FILL ERR
cp -a "$QT_MOUNT/." "$QT_RESULT/"
exit $status
)";

// The bind mount makes the directory a mount point of its own, which can then turn read-only
// without touching the file system beneath. The cd has to come last: a directory entered earlier
// would still be the writable one under the mount.
constexpr const char* kReadOnlyScript = R"(
mount --bind "$QT_DIR" "$QT_DIR" && mount -o remount,bind,ro "$QT_DIR" && cd "$QT_DIR" || exit 90
exec "$@"
)";

}  // namespace

std::string testNameOf(const Injection& injection) {
    std::string name = injection.syscall + "_" + injection.tamper;
    for (char& c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) c = '_';
    }
    return name;
}

void PrintTo(const Injection& injection, std::ostream* os) {
    *os << testNameOf(injection);
}

std::vector<std::string> straceWrapper(const std::filesystem::path& log, const Injection& injection,
                                       const std::string& when,
                                       const std::filesystem::path& namedFile) {
    // Writes are logged as the mark where a sweep starts, pipe2 and close so that callsToSweep can
    // follow the sanitizers' pipes.
    std::vector<std::string> wrapper{"strace", "-o", log.string(), "-e",
                                     "trace=write,pipe2,close," + injection.syscall};
    if (!when.empty()) {
        wrapper.push_back("-e");
        wrapper.push_back("inject=" + injection.syscall + ":" + injection.tamper + ":" + when);
    }
    if (injection.onNamedFileOnly) {
        wrapper.push_back("-P");
        wrapper.push_back(namedFile.string());
    }
    return wrapper;
}

// Every call of the kind is counted, even one that is not returned, so that the numbers agree with
// strace's own count. If the log holds a write to a probe pipe and then two by the program, the
// result is 2 and 3.
std::vector<int> callsToSweep(const std::filesystem::path& log, const Injection& injection) {
    std::vector<int> calls;
    // The sanitizers probe memory by writing to a pipe of their own; those
    // writes are not the program's.
    std::set<int> probePipes;
    bool started = false;
    int number = 0;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        int fd = -1;
        int other = -1;
        bool probe = false;
        if (std::sscanf(line.c_str(), "pipe2([%d, %d]", &fd, &other) == 2) {
            probePipes.insert({fd, other});
        } else if (std::sscanf(line.c_str(), "write(%d,", &fd) == 1) {
            probe = probePipes.contains(fd);
        } else if (std::sscanf(line.c_str(), "close(%d)", &fd) == 1) {
            // Closing a probe descriptor also forgets it, so a file of the program's that later
            // gets the same number is not taken for a pipe.
            probe = probePipes.erase(fd) > 0;
        }
        // The quote before `after` ties the match to the start of the written data. This write is
        // itself swept when writes are the kind, as the mark is set before the test below.
        if (line.starts_with("write(") && !probe &&
            (injection.after.empty() || line.find("\"" + injection.after) != std::string::npos)) {
            started = true;
        }
        if (!line.starts_with(injection.syscall + "(")) continue;
        ++number;
        // With a named file, no write is logged and every call is the program's.
        if ((started || injection.onNamedFileOnly) && !probe) calls.push_back(number);
    }
    return calls;
}

int sweepCalls(const Injection& injection, const std::filesystem::path& log,
               const std::function<ProgramResult(const std::string& when)>& run,
               const std::function<void(const ProgramResult&)>& check) {
    run("");
    // Read before the tampered runs, which may write the same log anew.
    const std::vector<int> calls = callsToSweep(log, injection);
    for (int n : calls) {
        SCOPED_TRACE(injection.syscall + " call " + std::to_string(n));
        check(run("when=" + std::to_string(n)));
    }
    return static_cast<int>(calls.size());
}

std::optional<ProgramResult> runOnSmallDisk(const std::string& program,
                                            const std::vector<std::string>& args,
                                            const SmallDisk& disk) {
    ProgramRun run;
    run.args = args;
    // The last "sh" becomes the script's $0, so the program and its arguments are exactly "$@".
    run.wrapper = {"unshare", "-m", "sh", "-c", kSmallDiskScript, "sh"};
    run.env = {{"QT_MOUNT", disk.mountPoint.string()},
               {"QT_SIZE", disk.size},
               {"QT_SEED", disk.seed.string()},
               {"QT_RESULT", disk.result.string()},
               {"QT_FILL", disk.filled ? "1" : ""}};
    ProgramResult result = runProgram(program, run);
    if (result.status == kNoSmallDisk || result.status == kNotFound) return std::nullopt;
    return result;
}

std::optional<ProgramResult> runInReadOnlyDirectory(const std::string& program,
                                                    const std::vector<std::string>& args,
                                                    const std::filesystem::path& dir) {
    ProgramRun run;
    run.args = args;
    run.wrapper = {"unshare", "-m", "sh", "-c", kReadOnlyScript, "sh"};
    run.env = {{"QT_DIR", dir.string()}, {"ASAN_OPTIONS", "detect_leaks=0"}};
    ProgramResult result = runProgram(program, run);
    if (result.status == kNoSmallDisk || result.status == kNotFound) return std::nullopt;
    return result;
}

}  // namespace quendle::test
