// A headless card manager for tests: a scripted keyboard, a fixed clock, a
// fresh current directory and the emulated text screen. Start it, let it run
// until it quits or the key script ends, then look at cells and file bytes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "cardfile/card_record.h"
#include "manager/session/session.h"
#include "platform/os/clock.h"
#include "platform/screen/scripted_keyboard.h"
#include "platform/screen/text_screen.h"
#include "tests/support/temp_dir.h"

namespace quendle::test {

// A card whose seven fields are told apart by the name: "<name>" in the name,
// "<name> ROAD" in the address, and so on.
cardfile::CardRecord namedCard(std::string_view name);
// "CARD01", "CARD02", ... up to `count`.
std::vector<std::string> numberedNames(std::size_t count);
std::string cardFileBytes(const std::vector<std::string>& names);

class ManagerHarness {
public:
    ManagerHarness();

    // Writes a card file of named cards into the current directory.
    void writeCards(std::string_view fileName, const std::vector<std::string>& names);
    void writeText(std::string_view fileName, std::string_view bytes);
    std::string fileBytes(std::string_view fileName) const;
    bool exists(std::string_view fileName) const;

    void press(std::initializer_list<platform::Key> keys);

    // Start-up, then the main command loop until quit (true) or the end of
    // the key script (false).
    bool start();
    // The main command loop again, for keys pressed after start().
    bool resume();

    platform::Cell cell(int row, int column, int page = 2) const;
    std::string text(int row, int column, int length, int page = 2) const;
    // The bytes of one page of video memory.
    std::string page(int page) const;

    manager::ManagerState& state() { return session.state; }

    TempDir dir;
    ChangeDir inDir{dir.path()};
    platform::ScriptedKeyboard keys;
    platform::FixedClock clock{{2024, 3, 5, 7, 8, 9}};
    platform::TextScreen screen;
    manager::Session session{screen, keys, clock};
};

}  // namespace quendle::test
