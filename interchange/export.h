// cardport export: the cards of a card file as vCards, CSV or JSON.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>

#include "interchange/formats/format.h"

namespace quendle::interchange {

struct ExportRequest {
    std::filesystem::path cardFile;
    std::optional<std::filesystem::path> destination;  // none: standard output
    Format format = nullptr;  // none: the destination's extension, else vCard
};

// Writes every live card (empty and deleted records are left out), its text
// as UTF-8 with trailing blanks trimmed. A destination file is replaced in
// one step, so a failure leaves it as it was. The count of cards, or a
// refusal, goes to `err`; returns the exit status, 0 or 1. Throws on failure
// (cardport reports it).
int runExport(const ExportRequest& request, int outputFd, std::ostream& err);

}  // namespace quendle::interchange
