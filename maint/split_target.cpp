#include "maint/split_target.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "maint/white_space.h"
#include "platform/os/error.h"

namespace quendle::maint {

using cardfile::Field;

SplitTarget::SplitTarget(std::string name)
    : name_(std::move(name)), output_([this](std::string_view bytes) { writeBlock(bytes); }) {}

SplitTarget::~SplitTarget() {
    close();
}

void SplitTarget::create() {
    fd_ = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) platform::throwErrno(name_);
    created_ = true;
}

void SplitTarget::add(const cardfile::CardRecord& record) {
    std::string_view name = record.field(Field::Name);
    if (count_ == 0) firstName_ = name;
    lastName_.assign(name);
    ++count_;
    output_.add(record);
}

std::string_view SplitTarget::firstName() const {
    return trimTrailingWhiteSpace(firstName_);
}

std::string_view SplitTarget::lastName() const {
    return trimTrailingWhiteSpace(lastName_);
}

void SplitTarget::writeBlock(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            platform::throwErrno(name_);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void SplitTarget::finish() {
    output_.flush();
    int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) platform::throwErrno(name_);
}

void SplitTarget::close() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

void SplitTarget::remove() {
    if (created_) ::unlink(name_.c_str());
    created_ = false;
}

}  // namespace quendle::maint
