#include "interchange/formats/foreign_card_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "cardfile/card_record.h"
#include "interchange/formats/format.h"
#include "platform/os/descriptor_io.h"
#include "platform/os/owned_fd.h"
#include "platform/os/trusted_links.h"

namespace quendle::interchange {

namespace {

// The records whose names are looked at.
constexpr std::size_t kRecords = 8;

// No card holds a line end: typing cannot enter one and every reader turns
// line breaks into blanks. A text of cards on one line (JSON's "[{...}]")
// is told by its start; a card named "[Work] Lee" is a card all the same.
bool isText(std::string_view start) {
    if (start.find_first_of("\r\n") != std::string_view::npos) return true;
    if (!start.starts_with('[')) return false;
    const std::size_t next = start.find_first_not_of(" \t", 1);
    return next != std::string_view::npos && (start[next] == '{' || start[next] == ']');
}

}  // namespace

void refuseForeignCardFile(int fd, const std::string& name) {
    char bytes[kRecords * cardfile::kRecordSize];
    const ssize_t n = platform::readAt(fd, bytes, sizeof bytes, 0);
    if (n <= 0) return;
    const std::string_view start(bytes, static_cast<std::size_t>(n));
    if (!isText(start)) return;
    throw ForeignCardFile(name + " is a " + std::string(formatOfContent(start)->displayName) +
                          " file, not a card file; to bring its cards in: cardport import " + name +
                          " CARDFILE");
}

void refuseForeignCardFile(const std::filesystem::path& path) {
    // Looked at as the card file will be opened: another user's link is
    // refused here already, and is not read.
    int fd = -1;
    try {
        fd = platform::openThroughTrustedLinks(path, O_RDONLY | O_NONBLOCK);
    } catch (const platform::UntrustedLink&) {
        throw;
    } catch (const platform::Error&) {
        return;  // nothing there to refuse
    }
    const platform::OwnedFd file(fd);
    refuseForeignCardFile(file.get(), path.string());
}

}  // namespace quendle::interchange
