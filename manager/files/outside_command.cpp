#include "manager/files/outside_command.h"

#include <exception>
#include <utility>

#include "cardfile/card_file.h"
#include "manager/card_screen/card_screen.h"
#include "manager/files/directory_refresh.h"
#include "manager/files/file_list.h"
#include "manager/files/file_selection.h"
#include "platform/os/error.h"
#include "platform/os/programs.h"
#include "platform/screen/palette.h"

namespace quendle::manager {

namespace {

// Page 0 is the terminal's own screen: while it is on view the terminal is in
// its normal modes, ready for the outside program.
constexpr int kCommandPage = 0;

// The exit status is not looked at: a program that is not found or fails
// has said so on the terminal.
void runCommandLine(std::string_view line) {
    if (line.empty()) {
        platform::runShell();
        return;
    }
    CommandLine command = parseCommandLine(line);
    platform::runProgram(command.program, command.args);
}

// A failure is reported on the card screen, so that the message is seen: the
// card page comes back on view before the error handler runs.
class CardPageOnViewOnFailure {
public:
    explicit CardPageOnViewOnFailure(platform::TextScreen& screen)
        : screen_(screen), exceptions_(std::uncaught_exceptions()) {}
    ~CardPageOnViewOnFailure() {
        if (std::uncaught_exceptions() > exceptions_) screen_.setPages(kCardPage, kCardPage);
    }
    CardPageOnViewOnFailure(const CardPageOnViewOnFailure&) = delete;
    CardPageOnViewOnFailure& operator=(const CardPageOnViewOnFailure&) = delete;

private:
    platform::TextScreen& screen_;
    int exceptions_;
};

// A program that saved the card file by writing a new one and renaming it
// over the old, as editors and the pack utility do, leaves the open handle on
// a file without a name: the file that bears the name now is read from then on.
void reopenCardFile(cardfile::CardFile& cardFile) {
    if (cardFile.isOpen()) cardFile.refresh();
}

void clearPage(platform::TextScreen& screen, int drawing, int view, int foreground) {
    screen.setPages(drawing, view);
    screen.setColor(foreground, palette::kBlue);
    screen.clear();
}

}  // namespace

CommandLine parseCommandLine(std::string_view line) {
    std::size_t blank = line.find(' ');
    CommandLine command{std::string(line.substr(0, blank)), {}};
    if (blank != std::string_view::npos) command.args.emplace_back(line.substr(blank + 1));
    return command;
}

void redrawCardFrameKeepingPanels(Session& session) {
    auto& state = session.state;
    // The frame ends with the help toggle, so the help state is inverted first.
    bool listShown = !state.helpVisible && state.fileListVisible;
    state.helpVisible = !state.helpVisible;
    drawCardFrame(session);
    if (listShown) {
        state.fileListVisible = false;
        toggleFileList(session);
    }
}

void runOutsideCommand(Session& session, CommandForm form) {
    auto& screen = session.screen;
    auto& state = session.state;
    CardPageOnViewOnFailure failureOnCardPage(screen);
    if (form == CommandForm::Full) {
        clearPage(screen, kCommandPage, kCommandPage, palette::kLightCyan);
    } else {
        // The terminal's own screen comes on view as the last command left it,
        // so the program has the terminal in its normal modes too.
        screen.setPages(screen.drawingPage(), kCommandPage);
    }
    std::int64_t card = state.currentCard;
    // The program may work on the card file itself.
    if (session.cardFile.isOpen()) session.cardFile.settle();
    try {
        runCommandLine(state.shellCommand);
    } catch (...) {
        reopenCardFile(session.cardFile);
        throw;
    }
    reopenCardFile(session.cardFile);

    // The card screen is rebuilt out of sight, while page 0 stays on view.
    clearPage(screen, kCardPage, kCommandPage, palette::kLightGreen);
    state.modifyMode = false;
    state.currentCard = card;
    // A listing that fails is reported once the card screen is whole again.
    std::exception_ptr listingFailure;
    state.dirRefreshReturns = true;
    try {
        refreshDirectory(session);
        readFileList(state);
    } catch (const platform::Error&) {
        listingFailure = std::current_exception();
    }
    state.dirRefreshReturns = false;
    redrawCardFrameKeepingPanels(session);
    // The command may have added or removed cards; with one card on show
    // the card display would not count them again.
    state.cardCount = session.cardFile.cardCount();
    state.record = session.cardFile.read(state.currentCard);
    showCards(session);
    screen.setPages(kCommandPage, kCardPage);
    screen.clear();
    screen.setPages(kCardPage, kCardPage);
    if (listingFailure) std::rethrow_exception(listingFailure);
}

Flow shellToDos(Session& session) {
    session.state.shellCommand.clear();
    runOutsideCommand(session, CommandForm::Full);
    return Flow::Returns;
}

}  // namespace quendle::manager
