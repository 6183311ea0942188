// A real terminal emulator for the terminal tests: a tmux server of its own,
// running the built quendle in a directory, with keys in and the screen out.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quendle::test {

// Standard output and error of a command run directly, with its exit status.
struct CommandResult {
    int status = -1;
    std::string out;
};
CommandResult runCommand(std::vector<std::string> argv);

bool haveTmux();

// Polls until `done` holds, for 15 seconds at most (CI machines may be small
// and busy); never a fixed sleep.
bool waitUntil(const std::function<bool()>& done);
// Polls until the file at `path` holds exactly `bytes`.
bool waitForFile(const std::filesystem::path& path, const std::string& bytes);

class TmuxSession {
public:
    // Runs quendle (or `command`: a program built here and its arguments) in
    // `dir` from a shell that writes "SHELL-BEFORE" first and "EXIT <status>"
    // after it ends, in the C.UTF-8 locale. `environment` holds NAME=value
    // settings; `wrapper` is a command that runs the program (e.g.
    // {"strace", ...}).
    TmuxSession(const std::filesystem::path& dir, int width = 80, int height = 25,
                const std::vector<std::string>& environment = {},
                const std::vector<std::string>& command = {"quendle"},
                const std::vector<std::string>& wrapper = {});
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // Keys in tmux's send-keys names ("Up", "M-x", "Enter") or literal text.
    void keys(const std::string& key);
    void type(const std::string& text);
    // Raw bytes, in hexadecimal separated by spaces ("f8").
    void bytes(const std::string& hex);
    std::string screen();
    // The screen with its colour escapes (capture-pane -e).
    std::string screenWithColours();
    // Polls the screen until it shows `text` (waitUntil).
    bool waitFor(const std::string& text);
    std::string row(int number);
    // The pane's title, which a program's output could set.
    std::string title();

private:
    CommandResult tmux(std::vector<std::string> args);

    std::string socket_;
};

}  // namespace quendle::test
