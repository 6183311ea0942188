#include "platform/os/user_notes.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "platform/os/descriptor_io.h"

namespace quendle::platform {

namespace {

bool holding = false;
std::vector<std::string> held;

// A failure leaves nowhere to tell it, and is let be.
void writeLine(const std::string& line) {
    writeAll(STDERR_FILENO, line);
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
