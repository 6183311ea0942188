// cardport import: cards from outside sources merged into a card file.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <vector>

#include "interchange/formats/format.h"

namespace quendle::interchange {

struct ImportRequest {
    std::vector<std::filesystem::path> sources;
    std::filesystem::path cardFile;
    Format format = nullptr;  // none: each source's own
    bool verbose = false;
    bool skipBad = false;  // a bad card is reported and left out, the others come in
};

// Reads every source first: bad input throws (ParseError) before anything is
// written. The summary, and with `verbose` a line for each card that lost
// something, go to `err`. Returns the exit status: 0, or 1 after a refusal
// said on `err`; throws on failure (cardport reports it).
int runImport(const ImportRequest& request, std::ostream& err);

}  // namespace quendle::interchange
