/*
 * Draws the card screen for a picture by running the real start-up and main loop on a made-up card
 * file, with a scripted keyboard and a fixed clock in place of the live ones. The file lies in a
 * temporary directory that is current during the run, because the card manager looks for its files
 * there. With no keys in the script, the loop ends by the ScriptEnded exception, and the finished
 * screen stays with the caller.
 */
#include "picture/card_screen_sample.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cardfile/card_record.h"
#include "manager/main_loop.h"
#include "manager/session/session.h"
#include "manager/start_up.h"
#include "platform/os/clock.h"
#include "platform/screen/scripted_keyboard.h"

namespace quendle::picture {

namespace {

namespace fs = std::filesystem;
using cardfile::Field;

// The rows of kSamples fill these members by position. All have the same type, so a changed order
// would still compile and put texts in the wrong fields.
struct Sample {
    const char* name;
    const char* address;
    const char* city;
    const char* state;
    const char* phone1;
    const char* phone2;
    const char* note;
};

// In name order, as the card manager keeps them; the accented letters are
// the PC's bytes (0x90 E acute, 0x9A U umlaut).
const std::vector<Sample> kSamples{
    {"ADAMS, ANN", "12 ELM STREET", "SPRINGFIELD", "IL", "217-555-0142", "217-555-0199",
     "BIRTHDAY MAY 4 - LIKES TULIPS"},
    {"BAKER, ROBERT", "400 HARBOR ROAD", "SEATTLE", "WA", "206-555-0110", "", ""},
    {"CHEN, LI", "88 PINE AVENUE", "AUSTIN", "TX", "512-555-0173", "", ""},
    {"DUBOIS, REN\x90", "5 RUE DES FLEURS", "MONTREAL", "QC", "514-555-0128", "", ""},
    {"GARCIA, MARIA", "27 MISSION STREET", "SAN DIEGO", "CA", "619-555-0164", "", ""},
    {"M\x9A"
     "LLER, J\x9A"
     "RGEN",
     "9 LINDEN LANE", "MILWAUKEE", "WI", "414-555-0187", "", ""},
    {"O'BRIEN, KATE", "31 LAKE SHORE DRIVE", "CHICAGO", "IL", "312-555-0135", "", ""},
    {"PETROV, IVAN", "16 RIVER ROAD", "RICHMOND", "VA", "804-555-0151", "", ""},
    {"SMITH, JOHN", "2 MAIN STREET", "BOSTON", "MA", "617-555-0106", "", ""},
};

// The file is the records' bytes end to end, with nothing before or between them.
std::string sampleFile() {
    std::string bytes;
    for (const Sample& s : kSamples) {
        cardfile::CardRecord card;
        card.setField(Field::Name, s.name);
        card.setField(Field::Address, s.address);
        card.setField(Field::City, s.city);
        card.setField(Field::State, s.state);
        card.setField(Field::Phone1, s.phone1);
        card.setField(Field::Phone2, s.phone2);
        card.setField(Field::Note, s.note);
        bytes += card.bytes();
    }
    return bytes;
}

// A fresh directory made current for the life of the object, then removed.
class SampleDirectory {
public:
    SampleDirectory() : previous_(fs::current_path()) {
        std::string pattern = (fs::temp_directory_path() / "quendle-picture-XXXXXX").string();
        // mkdtemp writes the name it made over the X's in pattern, so path_ is taken from it only
        // afterwards.
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        fs::current_path(path_);
    }
    // Goes back to the earlier directory before removing this one. The error_code forms keep a
    // filesystem failure from throwing out of a destructor.
    ~SampleDirectory() {
        std::error_code ec;
        fs::current_path(previous_, ec);
        fs::remove_all(path_, ec);
    }
    // A copy would remove the directory when it died, while the first object still used it.
    SampleDirectory(const SampleDirectory&) = delete;
    SampleDirectory& operator=(const SampleDirectory&) = delete;

private:
    fs::path previous_;
    fs::path path_;
};

}  // namespace

void drawSampleCardScreen(platform::TextScreen& screen) {
    SampleDirectory dir;
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before startUp opens it. The name is the default dataFile, which stands because
    // the fresh directory holds no parameter file.
    std::ofstream("QUIL.DAT", std::ios::binary) << sampleFile();
    platform::ScriptedKeyboard keys;
    platform::FixedClock clock{{2024, 3, 5, 9, 41, 27}};
    manager::Session session(screen, keys, clock);
    manager::startUp(session);
    try {
        // One idle poll refreshes the status line; then the script has ended.
        manager::runMainLoop(session);
    } catch (const platform::ScriptEnded&) {
    }
}

}  // namespace quendle::picture
