// What the real quendle costs in a pseudo-terminal, each figure beside a
// baseline measured the same way in the same run:
// - start-up to the drawn status line, against a shell that prints a line;
//   again right after 200 MB of unflushed writes elsewhere on the same file
//   system (the listing must not wait for them to reach the disk);
// - idle: wake-ups, bytes sent to the terminal and CPU time over a span,
//   against a shell waiting for a line;
// - the latency of Down, against a raw `cat` echoing the same bytes.
// Given another quendle (a build of an earlier version), its start-up is
// measured in the same rounds, for a before-and-after in one run.
// Run by hand: terminal_costs [idle seconds, default 20] [cards, default 1000]
//              [other quendle]
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cardfile/card_record.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

double msSince(Clock::time_point start) {
    // The steady clock does not jump when the system time is set, so a span is never negative.
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes its own copy to sort, so the caller's order stays. Needs at least one value. An odd count
// gives the middle value (15 values: index 7, the eighth smallest); an even count gives the upper
// of the two middle ones, not their mean (200 values: index 100).
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double percentile90(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // Multiplying before dividing keeps the integer arithmetic exact: 200 values give index 180,
    // so 180 sorted values lie before the one returned.
    return values[values.size() * 9 / 10];
}

// A program in a pseudo-terminal of 80 x 25, its output read by us.
class PtyProgram {
public:
    // Forks a child whose terminal is the other end of master_. The child moves into `dir` before
    // it starts the program, so a relative program path would be looked up from there. `argv` must
    // hold at least the program's name.
    PtyProgram(const std::vector<std::string>& argv, const fs::path& dir) {
        winsize size{25, 80, 0, 0};
        pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ < 0) throw std::runtime_error("forkpty failed");
        if (pid_ == 0) {
            ::setenv("TERM", "xterm-256color", 1);
            // _exit and not exit: the child is a copy of the benchmark and must not flush its
            // stdio buffers or run its exit handlers a second time.
            if (::chdir(dir.c_str()) != 0) ::_exit(126);
            std::vector<char*> args;
            for (const auto& word : argv) args.push_back(const_cast<char*>(word.c_str()));
            // execvp finds the end of the list by this null pointer.
            args.push_back(nullptr);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
    }
    ~PtyProgram() {
        // After waitForExit pid_ is -1, and kill with -1 would signal every process this user may
        // signal. Otherwise the child is ended and reaped here, so no measured program runs on
        // into the next measurement.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(master_);
    }
    // The object owns the child and the descriptor; a copy would end and close them twice.
    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;

    pid_t pid() const { return pid_; }

    // Reads for at most `limit`, or until `text` has come; returns the bytes read.
    std::size_t readFor(milliseconds limit, const std::string& text = {}) {
        auto until = Clock::now() + limit;
        std::size_t count = 0;
        for (;;) {
            // Worked out afresh on each turn, so output that keeps coming cannot stretch the
            // limit. Less than a whole millisecond left counts as none.
            auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now()).count();
            if (left <= 0) return count;
            pollfd ready{master_, POLLIN, 0};
            // A timeout or an interrupted poll goes back to the deadline check, which ends the
            // loop.
            if (::poll(&ready, 1, static_cast<int>(left)) <= 0) continue;
            char buffer[4096];
            ssize_t n = ::read(master_, buffer, sizeof buffer);
            // On Linux, reading the master fails once the program's side is closed, so an ended
            // program cuts the wait short.
            if (n <= 0) return count;
            count += static_cast<std::size_t>(n);
            seen_.append(buffer, static_cast<std::size_t>(n));
            // The tail is kept across reads, so a text split between two of them is still found,
            // while a long run does not grow the string without end.
            if (seen_.size() > 8192) seen_.erase(0, seen_.size() - 8192);
            if (!text.empty() && seen_.find(text) != std::string::npos) {
                seen_.clear();
                return count;
            }
        }
    }

    // Forgets earlier output first, so that an old match does not count. The result is told by the
    // clock: readFor comes back before the limit when the text arrives, and false means the limit
    // was used up.
    bool waitFor(const std::string& text, milliseconds limit = milliseconds{10000}) {
        seen_.clear();
        auto start = Clock::now();
        readFor(limit, text);
        return Clock::now() - start < limit;
    }

    void send(const std::string& bytes) {
        // A partial write counts as a failure too, since half a key sequence would make the timing
        // meaningless.
        if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            throw std::runtime_error("cannot write to the terminal");
        }
    }

    // Milliseconds from sending `bytes` to the first byte of output.
    double roundTrip(const std::string& bytes) {
        auto start = Clock::now();
        send(bytes);
        pollfd ready{master_, POLLIN, 0};
        ::poll(&ready, 1, 1000);
        // Taken before the rest is drained, so the 20 ms below are not in the figure. Without the
        // draining, leftover output would answer the next round's poll at once.
        double elapsed = msSince(start);
        readFor(milliseconds{20});  // the rest of the answer
        return elapsed;
    }

    // Call this after the program has been told to quit, as waitpid blocks until it ends. Reading
    // meanwhile takes up its last output, so that it is not held up by a full terminal buffer.
    void waitForExit() {
        readFor(milliseconds{200});
        ::waitpid(pid_, nullptr, 0);
        // Tells the destructor that there is no child left to signal or reap.
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int master_ = -1;
    std::string seen_;
};

struct ProcessCounters {
    long wakeUps = 0;    // voluntary context switches: the sleeps it woke from
    long preempted = 0;  // involuntary ones
    // User and system time together, in the kernel's clock ticks.
    long cpuTicks = 0;
};

// Reads the running totals since the process began, so a cost over a span is the difference of two
// calls. The process must still exist.
ProcessCounters countersOf(pid_t pid) {
    ProcessCounters counters;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        long* counter = line.starts_with("voluntary_ctxt_switches:")      ? &counters.wakeUps
                        : line.starts_with("nonvoluntary_ctxt_switches:") ? &counters.preempted
                                                                          : nullptr;
        if (counter != nullptr) *counter = std::stol(line.substr(line.find(':') + 1));
    }
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // The second field is the program's name in parentheses and may itself hold spaces or
    // parentheses, so counting starts after the last one. Skipping ") " lands on field 3.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::vector<std::string> after(13);
    for (auto& field : after) fields >> field;  // fields 3 to 15: utime is 14, stime 15
    // Index i holds field i + 3, so 11 and 12 are fields 14 and 15.
    counters.cpuTicks = std::stol(after[11]) + std::stol(after[12]);
    return counters;
}

fs::path quendlePath() {
    // Looks beside this executable, whatever the current directory is.
    return fs::read_symlink("/proc/self/exe").parent_path() / "quendle";
}

void writeCards(const fs::path& file, int cards) {
    std::ofstream out(file, std::ios::binary);
    quendle::cardfile::CardRecord record;
    for (int i = 0; i < cards; ++i) {
        char name[32];
        // Padding with zeros makes the order of names the order of numbers, up to seven digits, so
        // the file is written in name order.
        std::snprintf(name, sizeof name, "NAME %07d", i);
        record.setField(quendle::cardfile::Field::Name, name);
        out << record.bytes();
    }
}

// 200 MB written and left for the kernel to flush later.
void dirtyTheDisk(const fs::path& file) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    const std::string block(1 << 20, 'd');
    for (int i = 0; i < 200; ++i) out << block;
}

// The shell prints the same text that quendle is awaited by, so both go through the same search.
// cat then keeps the terminal open. The returned time is worked out before the destructor ends the
// shell, so that is not counted.
double shellStartUp(const fs::path& dir) {
    auto start = Clock::now();
    PtyProgram shell({"/bin/sh", "-c", "echo CARDS:; exec cat"}, dir);
    shell.waitFor("CARDS:");
    return msSince(start);
}

double quendleStartUp(const fs::path& dir, const fs::path& program) {
    auto start = Clock::now();
    PtyProgram quendle({program.string()}, dir);
    if (!quendle.waitFor("CARDS:")) throw std::runtime_error("quendle showed no status line");
    // Stops the clock before the quit key and the wait for the exit.
    double elapsed = msSince(start);
    quendle.send("\033x");  // Alt-X
    quendle.waitForExit();
    return elapsed;
}

void startUp(const fs::path& dir, const fs::path& other) {
    std::vector<double> shell, quendle, others;
    // The programs take turns within each round, so a change in the machine's load falls on all of
    // them alike.
    for (int i = 0; i < 15; ++i) {
        shell.push_back(shellStartUp(dir));
        quendle.push_back(quendleStartUp(dir, quendlePath()));
        if (!other.empty()) others.push_back(quendleStartUp(dir, other));
    }
    std::printf("start-up, median of 15:        quendle %7.2f ms   shell line %7.2f ms   %.2fx\n",
                median(quendle), median(shell), median(quendle) / median(shell));
    if (!other.empty()) {
        std::printf("                     the other %7.2f ms                         %.2fx\n",
                    median(others), median(others) / median(shell));
    }
    std::vector<double> dirtyShell, dirtyQuendle, dirtyOthers;
    // Beside the card directory, not in it: the same file system, but no extra file in the
    // directory quendle is started in.
    fs::path dirty = dir.parent_path() / "dirty.bin";
    for (int i = 0; i < 5; ++i) {
        dirtyTheDisk(dirty);
        dirtyShell.push_back(shellStartUp(dir));
        // Written again before each start, so that each one meets fresh unflushed data and not
        // what the previous one left.
        dirtyTheDisk(dirty);
        dirtyQuendle.push_back(quendleStartUp(dir, quendlePath()));
        if (other.empty()) continue;
        dirtyTheDisk(dirty);
        dirtyOthers.push_back(quendleStartUp(dir, other));
    }
    fs::remove(dirty);
    std::printf("after 200 MB unflushed, of 5:  quendle %7.2f ms   shell line %7.2f ms   %.2fx\n",
                median(dirtyQuendle), median(dirtyShell),
                median(dirtyQuendle) / median(dirtyShell));
    if (!other.empty()) {
        std::printf("                     the other %7.2f ms                         %.2fx\n",
                    median(dirtyOthers), median(dirtyOthers) / median(dirtyShell));
    }
}

struct IdleFigures {
    long wakeUps;
    long preempted;
    std::size_t bytes;
    double cpuMs;
};

// Reads through the whole span instead of sleeping, so output is counted and the program cannot
// block on a full terminal.
IdleFigures idle(PtyProgram& program, int seconds) {
    program.readFor(milliseconds{1000});  // settled
    ProcessCounters before = countersOf(program.pid());
    std::size_t bytes = program.readFor(milliseconds{1000 * seconds});
    ProcessCounters after = countersOf(program.pid());
    // Ticks are coarse: at 100 a second one is 10 ms, and less CPU time than that may show as 0.
    double tick = 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
    return {after.wakeUps - before.wakeUps, after.preempted - before.preempted, bytes,
            static_cast<double>(after.cpuTicks - before.cpuTicks) * tick};
}

void idleCosts(const fs::path& dir, int seconds) {
    IdleFigures quendle{}, shell{};
    {
        PtyProgram program({quendlePath().string()}, dir);
        program.waitFor("CARDS:");
        quendle = idle(program, seconds);
        program.send("\033x");
        program.waitForExit();
    }
    {
        PtyProgram program({"/bin/sh", "-c", "read line"}, dir);
        // No text to wait for here: the second that idle lets pass first covers the shell's start.
        shell = idle(program, seconds);
    }
    auto show = [seconds](const char* who, const IdleFigures& f) {
        std::printf(
            "idle %d s, %-8s %3ld wake-ups (%.2f/s), %ld preempted, %zu terminal bytes, "
            "%.1f ms CPU\n",
            seconds, who, f.wakeUps, static_cast<double>(f.wakeUps) / seconds, f.preempted, f.bytes,
            f.cpuMs);
    };
    show("quendle", quendle);
    show("shell", shell);
}

std::vector<double> roundTrips(PtyProgram& program, const std::string& key) {
    std::vector<double> times;
    // Each round trip drains for 20 ms, so the 200 take at least about 4 seconds.
    for (int i = 0; i < 200; ++i) times.push_back(program.roundTrip(key));
    return times;
}

void downLatency(const fs::path& dir) {
    const std::string down = "\033[B";
    std::vector<double> quendle, echo;
    {
        PtyProgram program({quendlePath().string()}, dir);
        program.waitFor("CARDS:");
        program.readFor(milliseconds{300});
        quendle = roundTrips(program, down);
        program.send("\033x");
        program.waitForExit();
    }
    {
        // Raw mode hands cat each byte without waiting for a line end, and with the terminal's
        // echo off the answer comes from cat itself. READY is printed after stty, so no key is
        // sent before the mode is set.
        PtyProgram program({"/bin/sh", "-c", "stty raw -echo; echo READY; exec cat"}, dir);
        program.waitFor("READY");
        echo = roundTrips(program, down);
    }
    std::printf(
        "Down, of 200:  quendle median %.3f ms, p90 %.3f ms   raw cat median %.3f ms, "
        "p90 %.3f ms\n",
        median(quendle), percentile90(quendle), median(echo), percentile90(echo));
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
    int cards = argc > 2 ? std::atoi(argv[2]) : 1000;
    // Made absolute because the child changes directory before it starts the program.
    fs::path other = argc > 3 ? fs::absolute(argv[3]) : fs::path();
    // A card directory on the disk (not a RAM file system), made afresh.
    std::string pattern = (fs::temp_directory_path() / "quendle-costs-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return 1;
    fs::path top = pattern;
    // One level down, so that dirty.bin can lie beside it and removing the top directory takes
    // everything.
    fs::path dir = top / "cards";
    fs::create_directory(dir);
    writeCards(dir / "QUIL.DAT", cards);
    std::printf("%d cards in %s\n", cards, dir.c_str());
    try {
        startUp(dir, other);
        idleCosts(dir, seconds);
        downLatency(dir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "terminal_costs: %s\n", e.what());
        // The programs started in the try block have been ended by their destructors by now, so
        // none is still using the directory.
        fs::remove_all(top);
        return 1;
    }
    fs::remove_all(top);
    return 0;
}
