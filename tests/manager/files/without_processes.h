// Runs a part of a test in a child process that can start no process of its
// own, as when the system is out of processes or memory.
#pragma once

#include <functional>
#include <string>

#include "tests/manager/manager_harness.h"

namespace quendle::test {

// In a forked child: makes the harness's directory and files writable for
// all, becomes an ordinary user when root (root is not held to the limit),
// sets RLIMIT_NPROC to 0, starts the harness and runs `failures`, which
// returns what went wrong, one line each. The child exits 0 when nothing did.
[[noreturn]] void startWithoutProcesses(ManagerHarness& m,
                                        const std::function<std::string()>& failures);

}  // namespace quendle::test
