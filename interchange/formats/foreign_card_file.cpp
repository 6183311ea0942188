#include "interchange/formats/foreign_card_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "cardfile/card_record.h"
#include "interchange/formats/format.h"
#include "platform/os/owned_fd.h"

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
    ssize_t n;
    do {
        n = ::pread(fd, bytes, sizeof bytes, 0);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return;
    const std::string_view start(bytes, static_cast<std::size_t>(n));
    if (!lineEndInNames(start)) return;
    throw ForeignCardFile(name + " is a " + std::string(formatOfContent(start)->displayName) +
                          " file, not a card file; to bring its cards in: cardport import " + name +
                          " CARDFILE");
}

void refuseForeignCardFile(const std::filesystem::path& path) {
    const platform::OwnedFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() >= 0) refuseForeignCardFile(file.get(), path.string());
}

}  // namespace quendle::interchange
