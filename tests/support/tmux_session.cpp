/*
 * Drives a program inside a private tmux server by running the tmux client once for each action.
 * The constructor builds one shell line and starts a detached session with it; later calls send
 * keys or capture the pane. Since the program runs on its own time, tests poll through waitUntil
 * for the expected screen or file. The destructor kills the server and with it the session.
 */
#include "tests/support/tmux_session.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace quendle::test {

using namespace std::chrono_literals;

// Both output streams share one pipe, so they arrive in the order written. A command that cannot
// be executed gives 127, and one ended by a signal gives -1.
CommandResult runCommand(std::vector<std::string> argv) {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close(out[0]);
        ::close(out[1]);
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(out[1]);
    CommandResult result;
    char buffer[4096];
    ssize_t n;
    // Reading to the end before waitpid keeps a child with much output from blocking on a full
    // pipe. The end only comes because the parent has closed its own write end.
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) {
        result.out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool haveTmux() {
    return runCommand({"tmux", "-V"}).status == 0;
}

bool waitUntil(const std::function<bool()>& done) {
    for (auto until = std::chrono::steady_clock::now() + 15s;
         std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(20ms)) {
        if (done()) return true;
    }
    // One last check, as the condition may have come true during the final sleep.
    return done();
}

bool waitForFile(const std::filesystem::path& path, const std::string& bytes) {
    // readFile throws if the file cannot be opened, so existence is tested first.
    return waitUntil([&] { return std::filesystem::exists(path) && readFile(path) == bytes; });
}

namespace {

// Together with the process id, keeps socket names distinct between sessions and between test
// processes.
int sessionCount = 0;

std::string quoted(const std::string& text) {
    std::string out = "'";
    // A single quote closes the string, adds an escaped quote and opens it again: it's becomes
    // 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

// Each session has a server of its own: one killed a moment ago may still be
// going away under the same name when a test starts again in the same folder.
TmuxSession::TmuxSession(const std::filesystem::path& dir, int width, int height,
                         const std::vector<std::string>& environment,
                         const std::vector<std::string>& command,
                         const std::vector<std::string>& wrapper)
    : socket_("quendle-" + std::to_string(::getpid()) + "-" + std::to_string(++sessionCount) + "-" +
              dir.filename().string()) {
    std::string program;
    for (const auto& word : wrapper) program += quoted(word) + " ";
    program += quoted(programPath(command.at(0)).string());
    for (std::size_t i = 1; i < command.size(); ++i) program += " " + quoted(command[i]);
    // A UTF-8 locale whatever the machine's, unless the test sets another.
    std::string shell =
        "TERM=xterm-256color; export TERM; unset LC_ALL LC_CTYPE; "
        "LANG=C.UTF-8; export LANG; ";
    // Exported after the defaults, so a test's own LANG or TERM wins. Quoting the whole NAME=value
    // keeps spaces in the value.
    for (const auto& setting : environment) shell += "export " + quoted(setting) + "; ";
    // The final cat keeps the pane alive after the program ends, so its last screen and the EXIT
    // line can still be captured.
    shell += "cd " + quoted(dir.string()) + " && echo SHELL-BEFORE && " + program +
             "; echo \"EXIT $?\"; exec cat";
    tmux({"new-session", "-d", "-x", std::to_string(width), "-y", std::to_string(height), shell});
}

TmuxSession::~TmuxSession() {
    tmux({"kill-server"});
}

CommandResult TmuxSession::tmux(std::vector<std::string> args) {
    // Every call names this session's socket, so it reaches only this server; /dev/null as the
    // configuration keeps the user's own settings out.
    args.insert(args.begin(), {"tmux", "-u", "-L", socket_, "-f", "/dev/null"});
    return runCommand(args);
}

void TmuxSession::keys(const std::string& key) {
    tmux({"send-keys", "-t", "0", key});
}

void TmuxSession::type(const std::string& text) {
    // With -l tmux sends the text as characters, so "Enter" is typed as five letters rather than
    // pressed as a key.
    tmux({"send-keys", "-t", "0", "-l", text});
}

std::string TmuxSession::title() {
    std::string shown = tmux({"display-message", "-p", "-t", "0", "#{pane_title}"}).out;
    while (!shown.empty() && shown.back() == '\n') shown.pop_back();
    return shown;
}

void TmuxSession::bytes(const std::string& hex) {
    std::vector<std::string> args = {"send-keys", "-t", "0", "-H"};
    std::size_t at = 0;
    while (at < hex.size()) {
        std::size_t end = hex.find(' ', at);
        if (end == std::string::npos) end = hex.size();
        // Each byte becomes its own argument, "1b 5b" giving two; repeated spaces add none.
        if (end > at) args.push_back(hex.substr(at, end - at));
        at = end + 1;
    }
    tmux(args);
}

std::string TmuxSession::screen() {
    return tmux({"capture-pane", "-p", "-t", "0"}).out;
}

std::string TmuxSession::screenWithColours() {
    return tmux({"capture-pane", "-p", "-e", "-t", "0"}).out;
}

bool TmuxSession::waitFor(const std::string& text) {
    // The screen is captured afresh on each poll. Rows are separated by newlines, so text that
    // runs over two rows does not match.
    return waitUntil([&] { return screen().find(text) != std::string::npos; });
}

std::string TmuxSession::row(int number) {
    std::string text = screen();
    std::size_t at = 0;
    // Rows count from 1: for row 2 of "a\nb\nc", one step moves at to 2, and the text up to the
    // next newline is "b".
    for (int i = 1; i < number && at != std::string::npos; ++i) at = text.find('\n', at) + 1;
    return text.substr(at, text.find('\n', at) - at);
}

}  // namespace quendle::test
