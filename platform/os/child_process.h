// A program the printer hands work to (a print command, the PDF renderer),
// run from an argument vector in a process group of its own, so that it can
// be stopped with whatever it started, and watched without blocking.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace quendle::platform {

struct ChildStreams {
    int input;                   // becomes its standard input
    int output = -1;             // its standard output; -1 keeps this program's
    int error = -1;              // its standard error; -1 keeps this program's
    bool discardOutput = false;  // both to /dev/null, whatever output and error say
};

class ChildProcess {
public:
    ChildProcess() = default;
    // A child still running is killed, with its group, and reaped.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `argv[0]` (a path, never looked up on PATH); the child gets
    // SIGPIPE back, whatever this process ignores. Returns 0 or the error
    // number.
    int start(const std::vector<std::string>& argv, const ChildStreams& streams);
    bool running() const { return pid_ > 0; }
    // Readable once the child has ended, for poll().
    int exitWatch() const { return exitFd_; }
    // Whether it ended within `limit`; reaps it when it did.
    bool endWithin(std::chrono::milliseconds limit);
    // Ends it and what it started: asked first, then killed.
    void stop();
    // The wait status once it has ended.
    int status() const { return status_; }

private:
    void reap();

    pid_t pid_ = -1;
    int exitFd_ = -1;
    int status_ = 0;
};

// "exited with status 3" or "ended by signal 9", for a wait status.
std::string endText(int status);

}  // namespace quendle::platform
