// One program on a pseudo-terminal of its own: the test types the keys, reads
// what the terminal receives and can change the terminal's size. Output
// processing and echo are off on the terminal, so the bytes read are the
// bytes the program wrote.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quendle::test {

// How a run differs from a plain one on the terminal.
struct RunSetup {
    bool noColour = false;
    std::map<std::string, std::string> env{};  // added to the environment
    // Files in the run's folder read or written instead of the terminal.
    std::string input{};
    std::string output{};
    int rows = 25;
    int columns = 80;
};

class TerminalRun {
public:
    TerminalRun(const std::filesystem::path& dir, const std::string& program,
                const std::vector<std::string>& args, const RunSetup& setup = {});
    ~TerminalRun();
    TerminalRun(const TerminalRun&) = delete;
    TerminalRun& operator=(const TerminalRun&) = delete;

    // Reads until the output holds `marker` once more than it did; false if
    // it does not come (the limit only keeps a broken program from hanging
    // the test).
    bool waitFor(std::string_view marker);
    void type(std::string_view keys);
    void interrupt();
    // The terminal's new size, told to the program as a real one does.
    void resize(int rows, int columns);
    // Reads to the end of the output and returns the exit status; -1 while
    // the program is still running a few seconds on (it waits for a key).
    int exitStatus();
    const std::string& output() const { return output_; }
    termios terminalSettings() const;

private:
    bool readSome();

    int master_ = -1;
    pid_t pid_ = -1;
    std::string output_;
    std::size_t searchFrom_ = 0;
};

}  // namespace quendle::test
