// The file list: the card files of the current directory, read from the
// sorted directory listing "QUILFILE".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "manager/session/manager_state.h"

namespace quendle::manager {

// The list form ("QUIL     DAT") of every line whose characters 10 to 12 are
// "DAT", in listing order; headings, summaries and empty lines are skipped.
std::vector<std::string> fileListFromListing(std::string_view listing);

// Fills fileList and fileCount from "QUILFILE", which stays on disk.
void readFileList(ManagerState& state);

}  // namespace quendle::manager
