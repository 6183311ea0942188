/*
 * Checks how other programs are found and started: which directories are searched, which file a
 * name leads to, what arguments, signals and exit status pass between caller and child, and what a
 * failed start reports. Most tests write small shell scripts into temporary directories, point
 * PATH or SHELL at them and make the call. A script tells what it saw by writing a .record file
 * beside itself, which the test reads once the call has returned. The fixture restores both
 * variables, since the tests change them for the whole process.
 */
#include "platform/os/programs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "platform/os/error.h"
#include "tests/support/temp_dir.h"

namespace quendle::platform {
namespace {

namespace fs = std::filesystem;
using test::ChangeDir;
using test::readFile;
using test::TempDir;
using test::writeFile;

// The first line lets the system start the file through sh, and the execute permissions let the
// lookup accept it as a program.
void writeScript(const fs::path& path, std::string_view body) {
    writeFile(path, "#!/bin/sh\n" + std::string(body));
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
}

// Keeps PATH and SHELL as they were before each test.
class ProgramsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"PATH", "SHELL"}) {
            const char* value = std::getenv(name);
            // A variable that was not set is kept as nullopt and not as an empty string, so that
            // TearDown unsets it again.
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) setOrUnset(name.c_str(), value);
    }
    static void setOrUnset(const char* name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }

    TempDir dir_;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(ProgramsTest, DirectoriesAreTheExecutablesOwnThenPath) {
    fs::path self = fs::read_symlink("/proc/self/exe").parent_path();
    struct Case {
        std::optional<std::string> path;
        std::vector<fs::path> expected;
    };
    // An empty piece of PATH means the current directory: the second case has one between the two
    // colons and one after the last colon, and each becomes a dot in its place. An unset PATH
    // falls back to /bin and /usr/bin.
    const Case cases[] = {
        {"/opt/a:/opt/b", {self, "/opt/a", "/opt/b"}},
        {"/opt/a::/opt/b:", {self, "/opt/a", ".", "/opt/b", "."}},
        {std::nullopt, {self, "/bin", "/usr/bin"}},
    };
    for (const Case& c : cases) {
        setOrUnset("PATH", c.path);
        EXPECT_EQ(programDirectories(), c.expected) << c.path.value_or("(unset)");
    }
}

TEST_F(ProgramsTest, FindsTheLowerCaseNameFirstInEachDirectoryInTurn) {
    enum Kind { Program, PlainFile, Directory };
    struct Entry {
        // An index into the case's two directories, 0 being searched first.
        int dir;
        std::string name;
        Kind kind;
    };
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        std::optional<Entry> expected;  // kind unused
    };
    // The order of directories outweighs the case of the name: TRUNSEL in directory 0 wins over
    // trunsel in directory 1. Only within one directory does the lower-case name come first.
    const Case cases[] = {
        {"lower case before as given",
         {{0, "TRUNSEL", Program}, {0, "trunsel", Program}},
         Entry{0, "trunsel", Program}},
        {"as given when no lower case",
         {{0, "TRUNSEL", Program}, {1, "trunsel", Program}},
         Entry{0, "TRUNSEL", Program}},
        {"later directory when the first has none",
         {{1, "trunsel", Program}},
         Entry{1, "trunsel", Program}},
        {"not executable or not a file is passed over",
         {{0, "trunsel", PlainFile}, {0, "TRUNSEL", Directory}, {1, "TRUNSEL", Program}},
         Entry{1, "TRUNSEL", Program}},
        {"no other case is tried", {{0, "Trunsel", Program}}, std::nullopt},
    };
    for (const Case& c : cases) {
        TempDir first, second;
        const std::vector<fs::path> dirs{first.path(), second.path()};
        for (const Entry& e : c.entries) {
            fs::path path = dirs[e.dir] / e.name;
            if (e.kind == Directory) {
                fs::create_directory(path);
            } else if (e.kind == PlainFile) {
                writeFile(path, "");
            } else {
                writeScript(path, "");
            }
        }
        // An empty path is the answer when nothing is found.
        fs::path expected = c.expected ? dirs[c.expected->dir] / c.expected->name : fs::path();
        EXPECT_EQ(findProgram("TRUNSEL", dirs), expected) << c.what;
    }
}

TEST_F(ProgramsTest, AnArgumentWithShellSyntaxArrivesWholeAndNothingElseRuns) {
    TempDir tools, work;
    // A name no program beside the test binaries has, so the lookup reaches PATH.
    writeScript(tools / "argrecorder",
                "{ pwd; echo \"$#\"; printf '%s\\n' \"$@\"; } > \"$0.record\"\nexit 3\n");
    // touch stays reachable, so a shell that saw the arguments would run it.
    ::setenv("PATH", (tools.path().string() + ":/usr/bin:/bin").c_str(), 1);
    // Read by a shell, these would leave files behind: x from the first, y and w from the second.
    // The third is empty and must still be counted.
    const std::vector<std::string> args{"MY;FILE $(touch x).DAT",
                                        "it's \"q\" `touch y` | touch z & * > w", ""};

    // Files made by a stray shell would land in this empty directory, which is checked at the end.
    ChangeDir inWork(work.path());
    EXPECT_EQ(runProgram("ARGRECORDER", args), 3);

    // The script prints its directory, the number of arguments, 3, and then each argument on a
    // line; the empty one gives an empty line.
    std::string expected = fs::current_path().string() + "\n3\n";
    for (const std::string& a : args) expected += a + "\n";
    EXPECT_EQ(readFile(tools / "argrecorder.record"), expected);
    EXPECT_TRUE(fs::is_empty(work.path()));
}

TEST_F(ProgramsTest, AProgramThatCannotRunIsABadCommandAndTheCallReturns) {
    struct Case {
        const char* what;
        std::optional<std::string> content;
    };
    // The second file has the permission to run but no format the system can start, so there it is
    // the start that fails and not the lookup.
    const Case cases[] = {{"missing", std::nullopt}, {"not a program", "\x01\x02 no format"}};
    for (const Case& c : cases) {
        TempDir tools;
        if (c.content) {
            writeFile(tools / "skerrow", *c.content);
            fs::permissions(tools / "skerrow", fs::perms::owner_all);
        }
        ::setenv("PATH", tools.path().c_str(), 1);
        ::testing::internal::CaptureStderr();
        int status = runProgram("SKERROW", {});
        // The capture takes over descriptor 2 itself, so anything a child wrote there would show
        // as well.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Bad command or file name\n") << c.what;
        // 127 is the status shells give for a command that is not found.
        EXPECT_EQ(status, 127) << c.what;
    }
}

TEST_F(ProgramsTest, ChildHasDefaultSignalsWhileTheCallerIgnoresTerminalSignals) {
    // The stand-in signals the caller, which must survive, and records its
    // own ignored-signal mask.
    writeScript(dir_ / "probe",
                "kill -INT $PPID; kill -QUIT $PPID\n"
                "while read -r key value; do\n"
                "  [ \"$key\" = SigIgn: ] && echo \"$value\" > \"$0.record\"\n"
                "done < /proc/$$/status\n");
    ::setenv("PATH", dir_.path().c_str(), 1);
    struct sigaction ignore {
    }, before{}, after{};
    // An ignored signal stays ignored across exec, so the child shows SIGPIPE at its default only
    // if the runner resets it.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &before);
    runProgram("PROBE", {});
    ::sigaction(SIGPIPE, &before, nullptr);

    // The SigIgn line holds the mask in hexadecimal.
    unsigned long ignored = std::stoul(readFile(dir_ / "probe.record"), nullptr, 16);
    for (int sig : {SIGINT, SIGQUIT, SIGPIPE}) {
        // Signal n is bit n - 1 of the mask: SIGINT, 2, is 0x2, and SIGPIPE, 13, is 0x1000.
        EXPECT_EQ(ignored & (1ul << (sig - 1)), 0u) << "signal " << sig;
    }
    // The caller ignores these two only while the child runs; afterwards they must be back at the
    // default.
    for (int sig : {SIGINT, SIGQUIT}) {
        ::sigaction(sig, nullptr, &after);
        EXPECT_EQ(after.sa_handler, SIG_DFL) << "signal " << sig << " restored";
    }
}

// Runs a program with no process left to start, and exits with the error
// code it throws (0 when it ran).
[[noreturn]] void runWithoutProcessesLeft() {
    // Root is exempt from the process limit, so become nobody first.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(100);
    // With a limit of 0 each attempt to start a process fails. A status of 100 or 101 tells that
    // the preparation failed, not the call.
    const rlimit none{0, 0};
    if (::setrlimit(RLIMIT_NPROC, &none) != 0) ::_exit(101);
    try {
        runProgram("TRUE", {});
    } catch (const Error& e) {
        ::_exit(e.code());
    }
    ::_exit(0);
}

TEST_F(ProgramsTest, NoProcessToStartIsOutOfMemory) {
    ::setenv("PATH", "/usr/bin:/bin", 1);
    // The statement runs in a process of its own, so the changed user and the limit do not reach
    // the other tests.
    EXPECT_EXIT(runWithoutProcessesLeft(), ::testing::ExitedWithCode(code::kOutOfMemory), "");
}

TEST_F(ProgramsTest, TheShellIsShellAndGetsTheTerminal) {
    writeScript(dir_ / "myshell", "echo \"$0 $#\" > \"$0.record\"\nexit 4\n");
    ::setenv("SHELL", (dir_ / "myshell").c_str(), 1);
    EXPECT_EQ(runShell(), 4);
    // The shell is started by its full path and without arguments, hence the count of 0.
    EXPECT_EQ(readFile(dir_ / "myshell.record"), (dir_ / "myshell").string() + " 0\n");
}

// Standard input replaced by a pipe holding `commands` for one scope.
class StdinFrom {
public:
    explicit StdinFrom(const std::string& commands) : saved_(::dup(STDIN_FILENO)) {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
        // Nothing reads the pipe yet, so the commands must fit its buffer or this write would
        // block. The write end is closed afterwards so that the shell meets the end of its input
        // and leaves.
        if (::write(fds[1], commands.data(), commands.size()) !=
            static_cast<ssize_t>(commands.size())) {
            throw std::runtime_error("write failed");
        }
        ::close(fds[1]);
        ::dup2(fds[0], STDIN_FILENO);
        ::close(fds[0]);
    }
    // Putting the old input back also closes the pipe's read end.
    ~StdinFrom() {
        ::dup2(saved_, STDIN_FILENO);
        ::close(saved_);
    }

private:
    int saved_;
};

TEST_F(ProgramsTest, WithoutShellTheShellIsBinSh) {
    for (const std::optional<std::string>& shell :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        setOrUnset("SHELL", shell);
        fs::path record = dir_ / "sh.record";
        {
            // The shell writes the name it was started by, which tells which one ran.
            StdinFrom input("echo \"$0\" > '" + record.string() + "'\n");
            EXPECT_EQ(runShell(), 0);
        }
        EXPECT_EQ(readFile(record), "/bin/sh\n") << (shell ? "empty" : "unset");
        // Removed so that the second case cannot pass on the record of the first.
        fs::remove(record);
    }
}

}  // namespace
}  // namespace quendle::platform
