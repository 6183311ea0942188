// cardport import: cards from outside sources merged into a card file.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <vector>

#include "interchange/format.h"

namespace quendle::interchange {

struct ImportRequest {
    std::vector<std::filesystem::path> sources;
    std::filesystem::path cardFile;
    Format format = nullptr;  // none: each source's own
    bool verbose = false;
    bool skipBad = false;  // a bad card is reported and left out, the others come in
};

// Reads every source first: bad input is reported on `err` and nothing is
// written. The summary, and with `verbose` a line for each card that lost
// something, go to `err`. Returns the exit status: 0, or 1 on failure.
int runImport(const ImportRequest& request, std::ostream& err);

}  // namespace quendle::interchange
