/*
 * Turns the text of the directory listing into the file list and its count in the manager state.
 */
#include "manager/files/file_list.h"

#include "cardfile/card_record.h"
#include "manager/files/directory_refresh.h"
#include "manager/session/text_file.h"
#include "platform/os/dos_names.h"

namespace quendle::manager {

namespace {

constexpr std::size_t kListFormLength = 12;

}  // namespace

std::vector<std::string> fileListFromListing(std::string_view listing) {
    std::vector<std::string> list;
    while (!listing.empty()) {
        std::size_t end = listing.find('\n');
        std::string_view line = listing.substr(0, end);
        // A last line without a line feed gives npos: the line is then the whole rest, and the
        // loop ends after it.
        listing.remove_prefix(end == std::string_view::npos ? listing.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // The length is tested first, because substr(9, 3) throws on a line shorter than 9.
        if (line.size() >= kListFormLength && line.substr(9, 3) == "DAT") {
            list.emplace_back(cardfile::trimTrailingSpaces(line.substr(0, kListFormLength)));
        }
    }
    return list;
}

void readFileList(ManagerState& state) {
    // Emptied before the read, so that a read that throws leaves no entries and a count of 0.
    state.fileCount = 0;
    state.fileList.clear();
    state.fileList = fileListFromListing(readWholeFile(platform::resolveDosName(kListingName)));
    state.fileCount = static_cast<std::int64_t>(state.fileList.size());
}

}  // namespace quendle::manager
