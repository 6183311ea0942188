// The card manager's program state, held for the whole run.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "cardfile/card_record.h"
#include "platform/screen/key.h"

namespace quendle::manager {

// The pair of foreground colours with which the state index alternates its rows.
struct RowColor {
    int name = 9;
    int abbreviation = 9;
};

struct ManagerState {
    // The four operating parameters, as read from and written to "QUIL.PRM".
    std::string comPort = "1";
    std::string dialMode = "P";
    std::string dataFile = "QUIL.DAT";  // the card file that is open
    std::string defaultFile;            // parameter 3 as stored
    std::string modemString = "ATV1";

    std::int64_t currentCard = 1;  // the card on show
    std::int64_t shownCard = 1;    // remembered by the card display
    std::int64_t cardCount = 0;

    bool modifyMode = false;         // while Modify card collects its entries
    bool helpVisible = false;        // the help panel is shown
    bool fileListVisible = false;    // the file list is drawn in the help area
    bool dirRefreshReturns = false;  // the directory refresh returns before reading the list
    bool fileSelectionMode = false;  // the open step has a chosen name (selection, not creation)

    std::string shellCommand;  // handed to the command interpreter
    std::string errorSuffix = " - PRESS ANY KEY";
    RowColor rowColor;
    platform::Key currentKey;  // the key last read by the main command loop

    // The record buffer of the open card file: the card on show between commands.
    cardfile::CardRecord record;

    // One text per field in record order: what was typed in the latest field
    // entry of Add or Modify card, or taken over from the export buffer by an import.
    std::array<std::string, cardfile::kFieldCount> entryTexts;
    std::string searchKey;  // what find card by key looks for
    // The card copied by Export card, each field at its full width; emptied by an import.
    std::array<std::string, cardfile::kFieldCount> exportBuffer;

    // The card files of the current directory, in list form ("QUIL     DAT").
    std::vector<std::string> fileList;
    std::int64_t fileCount = 0;
};

}  // namespace quendle::manager
