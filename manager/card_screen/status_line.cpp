#include <algorithm>
#include <cstdio>
#include <string>

#include "manager/card_screen/card_screen.h"
#include "manager/session/print_at.h"
#include "manager/session/signed_number.h"
#include "platform/os/dos_names.h"
#include "platform/screen/palette.h"

namespace quendle::manager {

namespace {

constexpr int kFileNameColumn = 63;
constexpr std::size_t kFileNameWidth = platform::kColumns - kFileNameColumn;
// A blank, up to ten digits and a blank.
constexpr std::size_t kCountWidth = 12;

std::string formatDate(const platform::DateTime& at) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", at.month, at.day, at.year);
    return text;
}

std::string formatTime(const platform::DateTime& at) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", at.hour, at.minute, at.second);
    return text;
}

}  // namespace

void refreshStatusLine(Session& session) {
    auto& screen = session.screen;
    platform::DateTime now = session.clock.now();
    screen.setColor(palette::kLightMagenta, palette::kBlue);
    printAt(screen, 1, 2, formatDate(now));
    printAt(screen, 1, 71, formatTime(now));

    platform::LockStates locks = session.keyboard.locks();
    printAt(screen, 25, 70, locks.caps ? "CAPS" : "    ");
    printAt(screen, 25, 76, locks.insert ? "INS" : "   ");
    printAt(screen, 25, 65, locks.num ? "NUM" : "   ");
    session.keyboard.clearScrollLock();

    screen.setColor(palette::kYellow, palette::kBlue);
    // Blanks after the count, so a shorter count (another file's) leaves no
    // digit of a longer one; row 1 is free up to the time.
    std::string count = signedNumber(session.state.cardCount);
    count.resize(std::max(count.size(), kCountWidth), ' ');
    printAt(screen, 1, 35, "CARDS: " + count);
    // A long name is cut before column 80: a character written there would
    // move the cursor on and scroll the page.
    std::string name = platform::toUpperAscii(session.state.dataFile);
    printAt(screen, 24, kFileNameColumn, name.substr(0, kFileNameWidth));
}

}  // namespace quendle::manager
