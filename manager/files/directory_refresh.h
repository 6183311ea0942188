// The directory refresh: the card files of the current directory listed into
// "QUILFILE" as "DIR *.DAT | SORT > QUILFILE" would list them, written by the
// program itself instead of through a shell.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "manager/session/session.h"
#include "platform/os/clock.h"

namespace quendle::manager {

inline constexpr std::string_view kListingName = "QUILFILE";
inline constexpr std::string_view kListingCommand = "DIR *.DAT | SORT > QUILFILE";

// The 12-character form in which DIR lists `fileName` ("quil.dat" is "QUIL",
// five blanks and "DAT"), or none when it is no 8.3 name with the extension DAT.
std::optional<std::string> dosListForm(std::string_view fileName);

struct ListedFile {
    std::string listForm;
    std::uint64_t size = 0;
    platform::DateTime modified;
};

struct DirectoryFacts {
    std::string directory;
    std::vector<ListedFile> files;
    std::uint64_t bytesFree = 0;
};

// The listing: headings, one line per file, the summary, sorted byte-wise,
// every line ended by CR LF.
std::string formatDirectoryListing(const DirectoryFacts& facts);

// Lists the regular files of the current directory into "QUILFILE", replacing
// it in one step.
void writeDirectoryListing();

void removeDirectoryListing();

// Sets shellCommand to the listing command and writes the listing; unless
// dirRefreshReturns is set, reads the file list from it.
void refreshDirectory(Session& session);

}  // namespace quendle::manager
