// Lines for the user on standard error that say more than a fixed message
// can (which printer failed, and why). While a full-screen program covers
// the terminal, they wait until it has given the terminal back.
#pragma once

#include <string_view>

namespace quendle::platform {

// Writes `line` and a line end on standard error, or keeps it while held.
void tellUser(std::string_view line);

// While one lives, and standard error is a terminal, lines are kept; they
// are written when it ends. Make it before the terminal is taken over, so
// that it ends after the terminal has been restored.
class UserNotesHold {
public:
    UserNotesHold();
    ~UserNotesHold();
    UserNotesHold(const UserNotesHold&) = delete;
    UserNotesHold& operator=(const UserNotesHold&) = delete;
};

}  // namespace quendle::platform
