// The headless card manager for the editing commands: the spine's harness
// for the directory, files and screen, with a keyboard that remembers what
// the screen showed whenever the card manager took a key or waited for one.
#pragma once

#include <array>
#include <chrono>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cardfile/card_record.h"
#include "manager/session/session.h"
#include "platform/screen/scripted_keyboard.h"
#include "platform/screen/text_screen.h"
#include "tests/manager/manager_harness.h"
#include "tests/support/card_bytes.h"

namespace quendle::cardfile {
// Failure messages show a card as its seven fields, trailing spaces cut.
void PrintTo(const CardRecord& record, std::ostream* os);
}  // namespace quendle::cardfile

namespace quendle::test {

class WatchingKeyboard : public platform::ScriptedKeyboard {
public:
    struct TimedWait {
        std::chrono::milliseconds limit;
        platform::TextScreen screen;
    };

    explicit WatchingKeyboard(const platform::TextScreen& screen) : screen_(screen) {}

    bool keyWaiting(std::chrono::milliseconds limit) override;

    // Every wait with a limit, with the screen as it was when the wait began.
    std::vector<TimedWait> timedWaits;
    // The screen as it was when each key of the script was taken, in order.
    std::vector<platform::TextScreen> screensAtKeys;

protected:
    std::optional<platform::Key> read(std::optional<std::chrono::milliseconds> limit) override;

private:
    const platform::TextScreen& screen_;
};

// The seven fields of a card in record order.
using CardFields = std::array<std::string, cardfile::kFieldCount>;

cardfile::CardRecord cardOf(const CardFields& fields);
// Whole records of a card file's bytes.
std::vector<cardfile::CardRecord> recordsOf(std::string_view bytes);

class CardsManager {
public:
    void writeRecords(std::string_view fileName, const std::vector<cardfile::CardRecord>& records);
    std::vector<cardfile::CardRecord> records(std::string_view fileName = "QUIL.DAT") const;

    void press(std::initializer_list<platform::Key> keys);
    // Each text typed and ended by Enter, one line per field.
    void enterFields(const CardFields& fields);
    void enterLine(std::string_view text);

    // Start-up and the main command loop until the key script ends.
    void start();
    // The main command loop again, for keys pressed since.
    void resume();

    std::string text(int row, int column, int length) const;
    platform::Cell cell(int row, int column) const;
    // The screen as it was when key number `index` (from 0) was taken.
    const platform::TextScreen& screenAtKey(std::size_t index) const;

    manager::ManagerState& state() { return session.state; }

    ManagerHarness files;
    WatchingKeyboard keys{files.screen};
    manager::Session session{files.screen, keys, files.clock};
};

// The attribute byte of foreground on background.
constexpr std::uint8_t colours(int foreground, int background) {
    return platform::attributeOf(foreground, background);
}

}  // namespace quendle::test
