/*
 * Finds outside programs and runs them as child processes. runProgram looks a name up with
 * findProgram in the directories from programDirectories, while runShell takes its path from the
 * environment; both end in spawnAndWait, which starts the child and blocks until it has ended. A
 * command that cannot be run becomes a message and a status, and only a lack of resources for a
 * new process is thrown.
 */
#include "platform/os/programs.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/os/error.h"

namespace quendle::platform {

namespace fs = std::filesystem;

namespace {

// The status shells give for a command not found. A child that itself exits with 127 looks the
// same to the caller.
constexpr int kNotRun = 127;
// The search path a shell uses when PATH is not set.
constexpr const char* kDefaultPath = "/bin:/usr/bin";

std::string toLowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// Directories carry execute permission too, so only regular files count. stat follows links, so a
// link to a program will do.
bool isExecutableFile(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// What the command interpreter said for a command it could not run.
int reportBadCommand() {
    constexpr std::string_view kMessage = "Bad command or file name\n";
    // Nothing better can be done when standard error itself fails.
    [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, kMessage.data(), kMessage.size());
    return kNotRun;
}

// While the child runs, a Ctrl-C or Ctrl-\ on the terminal is the child's
// business alone, as with system().
class TerminalSignalsIgnored {
public:
    TerminalSignalsIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGINT, &ignore, &oldInt_);
        ::sigaction(SIGQUIT, &ignore, &oldQuit_);
    }
    // The saved handling is put back, not the default, so a caller that already ignored these
    // signals goes on ignoring them.
    ~TerminalSignalsIgnored() {
        ::sigaction(SIGINT, &oldInt_, nullptr);
        ::sigaction(SIGQUIT, &oldQuit_, nullptr);
    }
    TerminalSignalsIgnored(const TerminalSignalsIgnored&) = delete;
    TerminalSignalsIgnored& operator=(const TerminalSignalsIgnored&) = delete;

private:
    struct sigaction oldInt_ {};
    struct sigaction oldQuit_ {};
};

class SpawnAttributes {
public:
    // The child starts with default handling of the signals the card manager
    // ignores (SIGPIPE included, which a printer pipe may have set).
    SpawnAttributes() {
        ::posix_spawnattr_init(&attr_);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGQUIT);
        sigaddset(&defaults, SIGPIPE);
        ::posix_spawnattr_setsigdefault(&attr_, &defaults);
        ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&attr_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    const posix_spawnattr_t* get() const { return &attr_; }

private:
    posix_spawnattr_t attr_;
};

int spawnAndWait(const fs::path& path, std::vector<std::string> argv) {
    std::vector<char*> cargv;
    // The pointers lead into argv's own strings, so argv must stay unchanged until the spawn is
    // done. The list ends with a null pointer, as exec requires.
    for (std::string& arg : argv) cargv.push_back(arg.data());
    cargv.push_back(nullptr);

    SpawnAttributes attributes;
    // In force before the spawn, so a Ctrl-C just after it cannot end this process and leave the
    // child behind. Ignored signals stay ignored through exec, hence the attributes that set them
    // back to default in the child.
    TerminalSignalsIgnored ignored;
    pid_t pid = 0;
    // The path is used as it stands, with no search of PATH, and the error is returned rather than
    // left in errno.
    int err = ::posix_spawn(&pid, path.c_str(), nullptr, attributes.get(), cargv.data(), environ);
    // These two mean that no process could be made; any other error is taken as a command that
    // cannot be run.
    if (err == EAGAIN || err == ENOMEM) {
        throw Error(code::kOutOfMemory, path.string() + ": " + std::strerror(err), err);
    }
    if (err != 0) return reportBadCommand();

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        // Only a child reaped elsewhere gets here; it has ended all the same.
        if (errno != EINTR) return -1;
    }
    // Without WUNTRACED a child that is merely stopped is not reported, so one that did not exit
    // was ended by a signal: exit 3 gives 3, SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

fs::path executableDirectory() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    // An empty path tells programDirectories to leave this entry out.
    return ec ? fs::path() : self.parent_path();
}

std::vector<fs::path> programDirectories() {
    std::vector<fs::path> directories;
    // First in the list, so a program beside this one wins over one of the same name in PATH.
    if (fs::path self = executableDirectory(); !self.empty()) directories.push_back(self);

    const char* path = std::getenv("PATH");
    std::string_view list = path != nullptr ? path : kDefaultPath;
    while (true) {
        std::size_t colon = list.find(':');
        // "/bin::/opt/x" gives "/bin", "." and "/opt/x". Without a colon the rest of the list is
        // the entry, so a PATH that is set but empty gives just ".".
        std::string_view entry = list.substr(0, colon);
        directories.emplace_back(entry.empty() ? std::string_view(".") : entry);
        if (colon == std::string_view::npos) break;
        list.remove_prefix(colon + 1);
    }
    return directories;
}

fs::path findProgram(std::string_view name, const std::vector<fs::path>& directories) {
    if (name.empty()) return {};
    std::string lower = toLowerAscii(name);
    for (const fs::path& directory : directories) {
        // An absolute name replaces the directory when joined, so it is tried as a path of its
        // own. Both spellings are tried in one directory before the next is looked at.
        if (isExecutableFile(directory / lower)) return directory / lower;
        if (lower != name && isExecutableFile(directory / name)) return directory / name;
    }
    return {};
}

int runProgram(std::string_view name, const std::vector<std::string>& args) {
    fs::path program = findProgram(name, programDirectories());
    if (program.empty()) return reportBadCommand();
    // The child sees the file name as found on disk, not as the caller spelled it.
    std::vector<std::string> argv{program.filename().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return spawnAndWait(program, std::move(argv));
}

int runShell() {
    const char* shell = std::getenv("SHELL");
    // An empty SHELL counts as unset.
    std::string program = shell != nullptr && *shell != '\0' ? shell : "/bin/sh";
    // With no arguments after its own name, the shell reads commands from its standard input.
    return spawnAndWait(program, {program});
}

}  // namespace quendle::platform
