#include "manager/files/file_selection.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "cardfile/card_record.h"
#include "manager/card_screen/card_screen.h"
#include "manager/editing/line_editor.h"
#include "manager/files/directory_refresh.h"
#include "manager/files/file_list.h"
#include "manager/session/print_at.h"
#include "platform/os/dos_names.h"
#include "platform/os/error.h"
#include "platform/screen/palette.h"

namespace quendle::manager {

namespace {

// The help area: rows 3 to 22 from column 65.
constexpr int kListTop = 3;
constexpr std::int64_t kListRows = 20;
constexpr int kListColumn = 65;
constexpr std::size_t kListFormLength = 12;
constexpr std::size_t kBaseLength = 8;

// Enter, and the keys that move the highlight, by their character code (an
// extended key by its scan code): Down and "P", Up and "H".
constexpr std::uint8_t kNextCode = 80;
constexpr std::uint8_t kPreviousCode = 72;
constexpr std::uint8_t kEnterCode = 13;

// The entries the list holds (fileCount, within what fileList has).
std::int64_t entryCount(const ManagerState& state) {
    return std::min(state.fileCount, static_cast<std::int64_t>(state.fileList.size()));
}

// The entries that have a row in the help area while one is being chosen:
// twenty at a time, the window scrolled so that the highlight always has a
// row there. With twenty files or fewer the window never moves.
class SelectionWindow {
public:
    explicit SelectionWindow(Session& session) : session_(session) {}

    void highlight(std::int64_t position) {
        bringIntoView(position);
        draw(position, palette::kLightBlue, palette::kLightGrey);
    }
    void unhighlight(std::int64_t position) {
        draw(position, palette::kLightGreen, palette::kBlue);
    }

private:
    void bringIntoView(std::int64_t position) {
        std::int64_t first = std::clamp(first_, position - kListRows + 1, position);
        if (first == first_) return;
        first_ = first;
        for (std::int64_t row = 0; row < kListRows; ++row) {
            draw(first_ + row, palette::kLightGreen, palette::kBlue);
        }
    }

    void draw(std::int64_t position, int foreground, int background) {
        if (position < first_ || position >= first_ + kListRows) return;
        if (position > entryCount(session_.state)) return;
        session_.screen.setColor(foreground, background);
        printAt(session_.screen, kListTop + static_cast<int>(position - first_), kListColumn,
                session_.state.fileList[static_cast<std::size_t>(position - 1)]);
    }

    Session& session_;
    std::int64_t first_ = 1;
};

// Position 1 on when the open file is not in the list (it has no ".DAT", or
// the list does not hold it). Names are compared as DOS compares them,
// without regard to case.
std::int64_t positionOf(const ManagerState& state, std::string_view listForm) {
    std::string wanted = platform::toUpperAscii(listForm);
    auto end = state.fileList.begin() + entryCount(state);
    auto at = std::find(state.fileList.begin(), end, wanted);
    return at == end ? 1 : (at - state.fileList.begin()) + 1;
}

std::string fileNameOf(std::string_view entry) {
    return std::string(cardfile::trimTrailingSpaces(entry.substr(0, kBaseLength))) + ".DAT";
}

// The position the user chose, moving the highlight with the keys until Enter.
std::int64_t chooseEntry(Session& session, std::int64_t position) {
    const std::int64_t count = entryCount(session.state);
    SelectionWindow window(session);
    window.highlight(position);
    for (;;) {
        std::uint8_t code = session.keyboard.wait().reduced();
        if (code == kEnterCode) return position;
        if (code != kNextCode && code != kPreviousCode) continue;
        window.unhighlight(position);
        if (code == kNextCode) {
            position = position == count ? 1 : position + 1;
        } else {
            position = position == 1 ? count : position - 1;
        }
        window.highlight(position);
    }
}

// The state that a failed open step puts back, so that no later command
// meets a closed card file.
struct OpenFileBefore {
    std::string dataFile;
    bool open = false;
    std::filesystem::path path;
    std::vector<std::string> fileList;
    std::int64_t fileCount = 0;
};

void reopenBefore(Session& session, OpenFileBefore& before) {
    auto& state = session.state;
    state.fileSelectionMode = false;
    state.dirRefreshReturns = false;
    state.dataFile = std::move(before.dataFile);
    state.fileList = std::move(before.fileList);
    state.fileCount = before.fileCount;
    session.screen.setCursorVisible(false);
    session.cardFile.close();
    if (!before.open) return;
    session.cardFile.open(before.path.string());
    // The behind-card names and maybe the front card were erased.
    showCards(session);
}

struct Blank {
    int row;
    int column;
    int width;
};

// The values of the front card: name line, address, city, state, the two
// telephones and the note.
constexpr std::array<Blank, 7> kFrontCardValues{{
    {15, 12, 37},
    {16, 12, 30},
    {17, 12, 15},
    {18, 12, 8},
    {20, 18, 14},
    {21, 18, 14},
    {23, 9, 40},
}};

void blank(platform::TextScreen& screen, int row, int column, int width) {
    printAt(screen, row, column, std::string(static_cast<std::size_t>(width), ' '));
}

void openNamedFile(Session& session) {
    auto& state = session.state;
    auto& screen = session.screen;
    session.cardFile.close();
    // The entries become empty texts; the count stays until the list is read again.
    std::fill(state.fileList.begin(), state.fileList.end(), std::string());
    blank(screen, 24, 63, 15);
    if (!state.fileSelectionMode) {
        screen.locate(24, 63);
        screen.setCursorVisible(true);
        screen.setCursorShape(7, 7);
        state.dataFile = readLine(screen, session.keyboard, {"", EnterAction::StayOnRow});
    }
    // Blanks around a typed name are no part of it, as on DOS.
    state.dataFile = platform::toUpperAscii(cardfile::trimBlanks(state.dataFile));
    int cursorRow = screen.cursorRow();
    int cursorColumn = screen.cursorColumn();
    screen.setCursorVisible(false);
    for (int k = 1; k <= kBehindCards; ++k) blank(screen, 15 - 2 * k, 13 + 2 * k, 37);

    session.cardFile.open(state.dataFile);
    if (session.cardFile.length() == 0) {
        screen.setColor(palette::kBlue, palette::kBlue);
        for (const auto& value : kFrontCardValues) {
            blank(screen, value.row, value.column, value.width);
        }
        // Set back at the resume point.
        state.dirRefreshReturns = true;
        screen.locate(cursorRow, cursorColumn);
        refreshDirectory(session);
    }
    // A card file that is not empty is not listed again: "QUILFILE" on disk serves.
    readFileList(state);
    state.currentCard = 1;
    state.shownCard = 1;
    state.fileSelectionMode = false;
}

// The open step of selection (with the name chosen) and creation (asking for
// it). On failure the card file that was open before is open again and the
// failure goes on to the error handler.
Flow openCardFile(Session& session, std::string previousName) {
    auto& state = session.state;
    OpenFileBefore before{std::move(previousName), session.cardFile.isOpen(),
                          session.cardFile.path(), state.fileList, state.fileCount};
    // The failures the error handler reports; anything else ends the program.
    try {
        openNamedFile(session);
    } catch (const platform::Error&) {
        reopenBefore(session, before);
        throw;
    } catch (const std::bad_alloc&) {
        reopenBefore(session, before);
        throw;
    }
    return Flow::Resume;
}

}  // namespace

std::optional<std::string> listFormOf(std::string_view dataFile) {
    if (dataFile.size() < 4 || dataFile.size() > kListFormLength) return std::nullopt;
    std::string form(dataFile.substr(0, dataFile.size() - 4));
    form.append(kListFormLength - dataFile.size(), ' ');
    return form + " DAT";
}

void toggleFileList(Session& session) {
    auto& state = session.state;
    if (state.helpVisible) toggleHelp(session);
    state.fileListVisible = !state.fileListVisible;
    // Hidden by the same texts in the background colour.
    session.screen.setColor(state.fileListVisible ? palette::kLightGreen : palette::kBlue,
                            palette::kBlue);
    for (std::int64_t i = 1; i <= std::min(entryCount(state), kListRows); ++i) {
        printAt(session.screen, kListTop - 1 + static_cast<int>(i), kListColumn,
                state.fileList[static_cast<std::size_t>(i - 1)]);
    }
}

Flow listCardFiles(Session& session) {
    toggleFileList(session);
    return Flow::Returns;
}

Flow selectCardFile(Session& session) {
    auto& state = session.state;
    state.fileListVisible = false;
    toggleFileList(session);
    std::string previousName = state.dataFile;
    auto listForm = listFormOf(state.dataFile);
    if (!listForm) {
        throw platform::Error(platform::code::kIllegalFunctionCall,
                              "no list form for the card file name " + state.dataFile);
    }
    // An empty list offers nothing to choose.
    if (entryCount(state) == 0) return Flow::Returns;
    std::int64_t chosen = chooseEntry(session, positionOf(state, *listForm));

    state.fileListVisible = false;
    toggleFileList(session);
    state.dataFile = fileNameOf(state.fileList[static_cast<std::size_t>(chosen - 1)]);
    if (platform::toUpperAscii(state.dataFile) == platform::toUpperAscii(previousName)) {
        return Flow::Returns;
    }
    state.fileSelectionMode = true;
    return openCardFile(session, std::move(previousName));
}

Flow createCardFile(Session& session) {
    session.state.fileSelectionMode = false;
    return openCardFile(session, session.state.dataFile);
}

}  // namespace quendle::manager
