/*
 * Carries one card through the session's exportBuffer: exporting fills it from the record buffer,
 * importing empties it into entryTexts, from which storeNewCard() builds the new card. The export
 * writes a message on row 19, and the import blanks the same cells.
 */
#include "manager/cards/card_transfer.h"

#include <string>
#include <utility>

#include "manager/cards/card_entry.h"
#include "manager/session/print_at.h"
#include "platform/screen/palette.h"

namespace quendle::manager {

namespace {

constexpr int kMessageRow = 19;
constexpr int kMessageColumn = 12;
constexpr std::string_view kExportMessage = "RECORD AVAILABLE FOR IMPORT";

}  // namespace

Flow exportCard(Session& session) {
    auto& state = session.state;
    for (cardfile::Field field : cardfile::kAllFields) {
        // The enum value of a field is its index in the buffer; importCard() relies on entryTexts
        // having the same numbering.
        state.exportBuffer[static_cast<std::size_t>(field)] = state.record.field(field);
    }
    session.screen.setColor(palette::kLightRed, palette::kBlue);
    printAt(session.screen, kMessageRow, kMessageColumn, kExportMessage);
    return Flow::Returns;
}

Flow importCard(Session& session) {
    auto& state = session.state;
    // Refused before the copy is taken out of the export buffer.
    session.cardFile.requireWritable();
    for (std::size_t i = 0; i < cardfile::kFieldCount; ++i) {
        state.entryTexts[i] = std::exchange(state.exportBuffer[i], std::string());
    }
    session.screen.setColor(palette::kBlue, palette::kBlue);
    printAt(session.screen, kMessageRow, kMessageColumn, std::string(kExportMessage.size(), ' '));
    storeNewCard(session);
    return Flow::Returns;
}

}  // namespace quendle::manager
