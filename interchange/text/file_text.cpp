#include "interchange/text/file_text.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/descriptor_io.h"
#include "platform/os/error.h"
#include "platform/os/owned_fd.h"

namespace quendle::interchange {

namespace {

std::string readAll(int fd, const std::filesystem::path& path) {
    std::string bytes;
    char block[1 << 16];
    while (true) {
        const ssize_t n = platform::readSome(fd, block, sizeof block);
        if (n < 0) platform::throwErrno(path.string());
        if (n == 0) return bytes;
        bytes.append(block, static_cast<std::size_t>(n));
    }
}

}  // namespace

FileText::FileText(const std::filesystem::path& path) {
    platform::OwnedFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) platform::throwErrno(path.string());
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) platform::throwErrno(path.string());
    if (S_ISREG(status.st_mode) && status.st_size > 0) {
        const auto size = static_cast<std::size_t>(status.st_size);
        void* at = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, file.get(), 0);
        if (at != MAP_FAILED) {
            mapped_ = at;
            mappedSize_ = size;
            text_ = std::string_view(static_cast<const char*>(at), size);
            return;
        }
    }
    read_ = readAll(file.get(), path);
    text_ = read_;
}

FileText::~FileText() {
    if (mapped_) ::munmap(mapped_, mappedSize_);
}

}  // namespace quendle::interchange
