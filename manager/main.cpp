// quendle: the full-screen card manager.
#include <cstdio>
#include <exception>

#include "manager/main_loop.h"
#include "manager/session.h"
#include "manager/start_up.h"
#include "platform/clock.h"
#include "platform/terminal.h"
#include "platform/text_screen.h"
#include "platform/user_notes.h"

int main() {
    using namespace quendle;
    try {
        // Made first, so its lines come once the terminal is restored.
        platform::UserNotesHold notes;
        platform::TextScreen screen;
        platform::Terminal terminal(screen);
        platform::SystemClock clock;
        manager::Session session(screen, terminal, clock);
        manager::startUp(session);
        manager::runMainLoop(session);
    } catch (const std::exception& error) {
        // The terminal is restored by now, so the message is seen.
        std::fprintf(stderr, "quendle: %s\n", error.what());
        return 1;
    }
    return 0;
}
