#include "platform/os/user_notes.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "platform/os/descriptor_io.h"
#include "platform/os/terminal_text.h"

namespace quendle::platform {

namespace {

bool holding = false;
std::vector<std::string> held;

// A failure leaves nowhere to tell it, and is let be. A line may name a
// file or quote a print command: on a terminal it shows without controls.
void writeLine(const std::string& line) {
    if (::isatty(STDERR_FILENO) != 1) {
        writeAll(STDERR_FILENO, line);
        return;
    }
    std::string_view text(line);
    text.remove_suffix(text.ends_with('\n') ? 1 : 0);
    writeAll(STDERR_FILENO, withoutControls(text) + "\n");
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
