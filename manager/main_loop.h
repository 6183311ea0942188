// The main command loop: waits for keys, keeps the status line current while
// none comes, and runs each key through the key table.
#pragma once

#include <chrono>
#include <span>

#include "manager/key_table.h"
#include "manager/session/session.h"

namespace quendle::manager {

// How often the lock states are looked at where their changes cannot be
// waited for.
inline constexpr std::chrono::milliseconds kLockPollPeriod{500};

// How long a poll may wait for a key with nothing new to show: until the
// clock shows the next second, and on a keyboard whose locks need polling
// until the next half second.
std::chrono::milliseconds idleWait(const Session& session);

// Compares the current key with `table` in order and runs the actions it
// matches. Returns Flow::Returns when the key went through the whole table,
// otherwise what the action that ended the pass asked for.
Flow runKeyThroughTable(Session& session, std::span<const KeyEntry> table);

// Runs until quit. A run-time failure in a command goes to the error handler
// and the loop resumes at the key poll. The status line is refreshed before
// the first poll, when a poll ends without a key and after every key's
// commands; when a poll ends without a key, a change another program made
// to the card file is shown first.
void runMainLoop(Session& session);

}  // namespace quendle::manager
