// What the card manager's benchmarks share: a directory holding a card file
// of many cards in name order, and a headless card manager started on it.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cardfile/card_record.h"
#include "manager/session/session.h"
#include "manager/start_up.h"
#include "platform/os/clock.h"
#include "platform/screen/scripted_keyboard.h"
#include "platform/screen/text_screen.h"

namespace quendle::bench {

namespace fs = std::filesystem;

std::string nameOf(std::int64_t i) {
    char name[32];
    std::snprintf(name, sizeof name, "NAME %07lld", static_cast<long long>(2 * i));
    return name;
}

// A directory holding QUIL.DAT with `cards` cards in name order, NAME 0000000,
// NAME 0000002 and so on; the current directory while it lives.
class CardDirectory {
public:
    explicit CardDirectory(std::int64_t cards) {
        std::string pattern = (fs::temp_directory_path() / "quendle-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        cardfile::CardRecord record;
        for (std::int64_t i = 0; i < cards; ++i) {
            record.setField(cardfile::Field::Name, nameOf(i));
            record.setField(cardfile::Field::Address, "1 MAIN STREET");
            bytes_ += record.bytes();
        }
        restore();
        fs::current_path(path_);
    }
    ~CardDirectory() {
        fs::current_path(fs::temp_directory_path());
        fs::remove_all(path_);
    }
    fs::path cardFile() const { return path_ / "QUIL.DAT"; }
    // QUIL.DAT as it was made.
    void restore() const { std::ofstream(cardFile(), std::ios::binary) << bytes_; }

private:
    fs::path path_;
    std::string bytes_;
};

// The card manager started on the directory's card file, showing card 1.
struct Manager {
    Manager() { manager::startUp(session); }

    // Keys for a field entry: each text and Enter.
    void enterFields(std::initializer_list<std::string_view> fields) {
        for (auto text : fields) {
            keys.type(text);
            keys.push(platform::keys::kEnter);
        }
    }
    // After the card file was put back as it was made.
    void reopen(const CardDirectory& dir, std::int64_t cards) {
        session.cardFile.close();
        dir.restore();
        session.cardFile.open("QUIL.DAT");
        session.state.cardCount = cards;
        session.state.currentCard = cards / 2;
    }

    platform::TextScreen screen;
    platform::ScriptedKeyboard keys;
    platform::FixedClock clock{{2024, 3, 5, 7, 8, 9}};
    manager::Session session{screen, keys, clock};
};

}  // namespace quendle::bench
