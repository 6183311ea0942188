#include "manager/delete_card.h"

#include <new>
#include <string>

#include "manager/card_screen.h"
#include "manager/card_sort.h"
#include "manager/colors.h"
#include "manager/line_editor.h"
#include "manager/outside_command.h"
#include "manager/print_at.h"
#include "platform/error.h"

namespace quendle::manager {

namespace {

constexpr int kPromptRow = 23;
constexpr int kPromptColumn = 52;
constexpr std::string_view kPrompt = "Delete record <Y/N>?";
// The prompt and an answer of a few characters.
constexpr std::size_t kPromptWidth = 25;

bool keepsTheCard(std::string_view answer) {
    return answer == "n" || answer == "N";
}

std::string askToDelete(Session& session) {
    auto& screen = session.screen;
    screen.setColor(color::kLightRed, color::kBlue);
    screen.locate(kPromptRow, kPromptColumn);
    screen.setCursorVisible(true);
    screen.setCursorShape(7, 7);
    std::string answer =
        readLine(screen, session.keyboard, {std::string(kPrompt), EnterAction::LineEnd});
    screen.setCursorVisible(false);
    return answer;
}

void markDeleted(Session& session) {
    auto& state = session.state;
    state.record = session.cardFile.read(state.currentCard);
    state.record.markDeleted();
    session.cardFile.write(state.currentCard, state.record);
    state.record = session.cardFile.read(state.currentCard);
}

// The packed file opened again; its first card is shown, or, when the file
// has become empty, the resume point starts Add card.
Flow reopenAtFirstCard(Session& session) {
    auto& state = session.state;
    session.cardFile.open(state.dataFile);
    state.packInProgress = false;
    state.cardCount = session.cardFile.cardCount();
    if (session.cardFile.length() == 0) return Flow::Resume;
    state.currentCard = 1;
    state.shownCard = 1;
    state.record = session.cardFile.read(1);
    showCards(session);
    return Flow::LoopStart;
}

// The card file is closed while the pack runs: a failure there must not
// leave it so for the commands that follow.
void packWithFileReopenedOnFailure(Session& session) {
    try {
        runOutsideCommand(session, CommandForm::Full);
    } catch (const platform::Error&) {
        reopenAtFirstCard(session);
        throw;
    } catch (const std::bad_alloc&) {
        reopenAtFirstCard(session);
        throw;
    }
}

}  // namespace

std::string packCommandLine(std::string_view dataFile) {
    return std::string(kPackProgram) + " " + std::string(dataFile);
}

Flow deleteCard(Session& session) {
    auto& state = session.state;
    auto& screen = session.screen;
    if (keepsTheCard(askToDelete(session))) {
        printAt(screen, kPromptRow, kPromptColumn, std::string(kPromptWidth, ' '));
        return Flow::LoopStart;
    }
    markDeleted(session);
    sortCardFile(session);
    session.cardFile.close();
    state.shellCommand = packCommandLine(state.dataFile);
    state.currentCard = 1;
    state.packInProgress = true;
    packWithFileReopenedOnFailure(session);
    // Page 0, which showed the pack, is cleared out of sight.
    screen.setPages(0, kCardPage);
    screen.clear();
    screen.setPages(kCardPage, kCardPage);
    return reopenAtFirstCard(session);
}

}  // namespace quendle::manager
