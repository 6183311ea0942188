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

bool lineEndInNames(std::string_view start) {
    const std::size_t width = cardfile::widthOf(cardfile::Field::Name);
    for (std::size_t at = 0; at < start.size(); at += cardfile::kRecordSize) {
        if (start.substr(at, width).find_first_of("\r\n") != std::string_view::npos) return true;
    }
    return false;
}

}  // namespace

void refuseForeignCardFile(int fd, const std::string& name) {
    char bytes[kRecords * cardfile::kRecordSize];
    const ssize_t n = platform::readAt(fd, bytes, sizeof bytes, 0);
    if (n <= 0) return;
    const std::string_view start(bytes, static_cast<std::size_t>(n));
    if (!lineEndInNames(start)) return;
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
