// A card file named by mistake for a file of another kind (a vCard, CSV or
// JSON file given where the card file goes), told before anything is read
// from it as cards or written over it.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace quendle::interchange {

class ForeignCardFile : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws ForeignCardFile ("FILE is a vCard file, not a card file; to bring
// its cards in: cardport import FILE CARDFILE") when the file open on `fd`
// is text: line ends, which no card file holds, or cards in JSON on one
// line. Reads from
// the start without moving the file's offset; a file that cannot be read is
// left for its reader to report.
void refuseForeignCardFile(int fd, const std::string& name);

// The same for the card file at `path`, when there is one.
void refuseForeignCardFile(const std::filesystem::path& path);

}  // namespace quendle::interchange
