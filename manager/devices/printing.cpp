#include "manager/devices/printing.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "cardfile/card_record.h"
#include "manager/session/print_at.h"
#include "platform/devices/printer.h"
#include "platform/os/error.h"
#include "platform/os/user_notes.h"

namespace quendle::manager {

namespace {

constexpr char kEsc = 27;
// Unidirectional printing on, emphasized on, double-strike on.
constexpr char kSetUpCodes[] = {kEsc, 'U', 1, kEsc, 'E', kEsc, 'G'};
constexpr std::string_view kSetUp{kSetUpCodes, sizeof kSetUpCodes};
constexpr char kDoubleStrikeCodes[] = {kEsc, 'G'};
constexpr std::string_view kDoubleStrike{kDoubleStrikeCodes, sizeof kDoubleStrikeCodes};
constexpr std::string_view kLineEnd = "\r\n";

constexpr std::string_view kPrintingMessage = "PRINTING ";

// The seven fields at full width, a line each, and one empty line.
std::string cardBlock(const cardfile::CardRecord& record) {
    std::string block;
    for (cardfile::Field field : cardfile::kAllFields) {
        block += record.field(field);
        block += kLineEnd;
    }
    block += kLineEnd;
    return block;
}

// "PRINTING " stays on row 25 while the printer works; after a failure the
// error handler clears it.
template <typename Work>
Flow printWithMessage(Session& session, Work work) {
    auto& screen = session.screen;
    printAt(screen, 25, 1, kPrintingMessage);
    screen.present();
    try {
        // A print command's own messages would write over the card screen.
        platform::Printer printer(platform::CommandOutput::Discarded);
        printer.write(kSetUp);
        work(printer);
        printer.close();
    } catch (const platform::Error& e) {
        // Row 25 has room for the code only; which printer failed, and why,
        // goes to standard error.
        platform::tellUser(e.what());
        throw;
    }
    printAt(screen, 25, 1, std::string(kPrintingMessage.size(), ' '));
    return Flow::Returns;
}

}  // namespace

Flow printCard(Session& session) {
    return printWithMessage(session, [&](platform::Printer& printer) {
        printer.write(cardBlock(session.state.record));
        printer.write(kDoubleStrike);
    });
}

Flow printAllCards(Session& session) {
    return printWithMessage(session, [&](platform::Printer& printer) {
        const std::int64_t lastCard = session.state.cardCount;
        for (std::int64_t card = 1; card <= lastCard; ++card) {
            printer.write(cardBlock(session.cardFile.read(card)));
        }
        // Nothing follows the last card: no reset of the print modes, no form feed.
    });
}

}  // namespace quendle::manager
