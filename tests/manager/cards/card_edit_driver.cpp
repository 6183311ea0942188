// A card manager without a terminal, as a process of its own for the fault
// tests: it starts on QUIL.DAT in the current directory, runs one command
// with scripted keys and quits. With "later" the command is not the first
// change after opening, made on a file whose order is not yet known, but
// one on a file known to be in name order, as every later change is. For each key it takes it
// prints the card count and row 25 of the card screen, so a test sees every error report.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "manager/main_loop.h"
#include "manager/session/session.h"
#include "manager/start_up.h"
#include "platform/os/clock.h"
#include "platform/screen/scripted_keyboard.h"
#include "platform/screen/text_screen.h"

namespace {

using namespace quendle;
using platform::Key;

class ReportingKeyboard : public platform::ScriptedKeyboard {
public:
    explicit ReportingKeyboard(const platform::TextScreen& screen) : screen_(screen) {}
    void watch(const manager::ManagerState& state) { state_ = &state; }

protected:
    std::optional<Key> read(std::optional<std::chrono::milliseconds> limit) override {
        std::optional<Key> key = ScriptedKeyboard::read(limit);
        if (key) {
            report("CARDS " + std::to_string(state_->cardCount) + "|" + screen_.text(2, 25, 1, 64) +
                   "\n");
        }
        return key;
    }

public:
    // Written again when a write fails, so that a fault made for the card
    // file does not hide a report.
    static void report(const std::string& line) {
        std::string_view rest = line;
        for (int tries = 0; !rest.empty() && tries < 3; ++tries) {
            ssize_t n = ::write(STDOUT_FILENO, rest.data(), rest.size());
            if (n > 0) rest.remove_prefix(static_cast<std::size_t>(n));
        }
    }

private:
    const platform::TextScreen& screen_;
    const manager::ManagerState* state_ = nullptr;
};

void fields(ReportingKeyboard& keys, std::string_view name) {
    keys.type(name);
    for (int i = 0; i < 7; ++i) keys.push(platform::keys::kEnter);
}

}  // namespace

int main(int argc, char** argv) {
    std::string command = argc > 1 ? argv[1] : "";
    platform::TextScreen screen;
    ReportingKeyboard keys(screen);
    platform::FixedClock clock{{2024, 3, 5, 7, 8, 9}};
    manager::Session session(screen, keys, clock);
    keys.watch(session.state);
    // A blank first and after the command: taken by an error report, if any,
    // and otherwise ignored by the main loop.
    keys.type(" ");
    if (command == "add") {
        keys.push(Key::alt('A'));
        fields(keys, "NAME 10A");
    } else if (command == "modify") {
        keys.push(Key::alt('M'));
        fields(keys, "ZZ MOVED");
    } else if (command == "delete") {
        keys.push(Key::ctrl('D'));
        keys.type("y");
        keys.push(platform::keys::kEnter);
    } else if (command == "import") {
        keys.push(Key::ctrl('E'));
        keys.push(Key::ctrl('I'));
    }
    keys.type("  ");
    keys.push(Key::alt('X'));
    // For a report at quit (a listing a protected directory cannot lose).
    keys.type(" ");
    try {
        manager::startUp(session);
        // A change of nothing makes the file's order known.
        if (argc > 2 && std::string_view(argv[2]) == "later") session.cardFile.apply({});
        // What follows start-up is what the fault tests judge.
        ReportingKeyboard::report("STARTED\n");
        manager::runMainLoop(session);
    } catch (const platform::ScriptEnded&) {
        return 3;
    }
    return 0;
}
