// The card manager's state and everything it acts on. Commands are free
// functions `Flow command(Session&)`.
#pragma once

#include <optional>

#include "cardfile/card_file.h"
#include "manager/session/manager_state.h"
#include "platform/os/clock.h"
#include "platform/os/directory_watch.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/text_screen.h"

namespace quendle::manager {

struct Session {
    Session(platform::TextScreen& screenIn, platform::Keyboard& keyboardIn,
            const platform::Clock& clockIn)
        : screen(screenIn), keyboard(keyboardIn), clock(clockIn) {}

    ManagerState state;
    platform::TextScreen& screen;
    platform::Keyboard& keyboard;
    const platform::Clock& clock;
    cardfile::CardFile cardFile;  // open from start-up to quit
    // The card file's directory, watched while the main loop waits for a key.
    std::optional<platform::DirectoryWatch> cardFileWatch;
};

}  // namespace quendle::manager
