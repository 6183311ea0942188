// The main command loop: waits for keys, keeps the status line current while
// none comes, and runs each key through the key table.
#pragma once

#include <chrono>
#include <span>

#include "manager/key_table.h"
#include "manager/session.h"

namespace quendle::manager {

// How long one poll waits for a key before the status line is refreshed.
inline constexpr std::chrono::milliseconds kIdlePollLimit{100};

// Compares the current key with `table` in order and runs the actions it
// matches. Returns Flow::Returns when the key went through the whole table,
// otherwise what the action that ended the pass asked for.
Flow runKeyThroughTable(Session& session, std::span<const KeyEntry> table);

// Runs until quit. A run-time failure in a command goes to the error handler
// and the loop resumes at the key poll.
void runMainLoop(Session& session);

}  // namespace quendle::manager
