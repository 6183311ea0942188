/*
 * Shows a one-line notice while another program holds the open card file, and returns at once
 * otherwise. The notice waits for a key, so the caller goes no further until one is pressed.
 */
#include "manager/files/file_in_use.h"

#include "platform/screen/palette.h"
#include "manager/session/print_at.h"
#include "platform/os/dos_names.h"

namespace quendle::manager {

namespace {

constexpr int kRow = 25;
constexpr int kColumn = 2;
// Up to the lock-key fields of the status line.
constexpr std::size_t kWidth = 63;

}  // namespace

std::string inUseMessage(const cardfile::CardFile& cardFile) {
    std::string text = platform::toUpperAscii(cardFile.path().filename().string()) + " IN USE";
    if (cardFile.holder() > 0) text += " BY PID " + std::to_string(cardFile.holder());
    return text + ": READ ONLY";
}

void tellIfInUse(Session& session) {
    if (!session.cardFile.isOpen() ||
        session.cardFile.access() != cardfile::CardFile::Access::InUse) {
        return;
    }
    auto& screen = session.screen;
    screen.setColor(palette::kLightGreen, palette::kBlue);
    std::string text = inUseMessage(session.cardFile) + session.state.errorSuffix;
    // Clipped to 63 characters, the text ends at column 64 at most, and the equally wide blanks
    // below erase it whatever its length.
    printAt(screen, kRow, kColumn, text.substr(0, kWidth));
    session.keyboard.wait();
    printAt(screen, kRow, kColumn, std::string(kWidth, ' '));
}

}  // namespace quendle::manager
