/*
 * Writes the user's lines to standard error at once or, between a UserNotesHold's construction and
 * destruction on a terminal, queues them and writes them in order at its end.
 */
#include "platform/user_notes.h"

#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace quendle::platform {

namespace {

bool holding = false;
std::vector<std::string> held;

void writeLine(const std::string& line) {
    std::string_view rest = line;
    // One write may take only part of the line, so the loop goes on with the rest.
    while (!rest.empty()) {
        ssize_t n = ::write(STDERR_FILENO, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // nowhere to tell it
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

void tellUser(std::string_view line) {
    std::string text(line);
    text += '\n';
    if (holding) {
        held.push_back(std::move(text));
    } else {
        writeLine(text);
    }
}

UserNotesHold::UserNotesHold() {
    holding = ::isatty(STDERR_FILENO) == 1;
}

UserNotesHold::~UserNotesHold() {
    holding = false;
    for (const auto& line : held) writeLine(line);
    held.clear();
}

}  // namespace quendle::platform
