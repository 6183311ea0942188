/*
 * Makes the bytes of a whole file, or of a part of one, available as a single text. A memory
 * mapping is tried first; where there is none, the bytes are read into read_. text_ points at
 * whichever holds them, so it lasts no longer than the object.
 */
#include "interchange/text/file_text.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "interchange/text/byte_stream.h"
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
    // A mapping cannot have length 0, and some files, those under /proc for one, report size 0 yet
    // hold text, so such files are read to their end instead.
    if (S_ISREG(status.st_mode) && status.st_size > 0 &&
        map(file.get(), 0, static_cast<std::uint64_t>(status.st_size))) {
        // The mapping stays valid after the descriptor closes here.
        return;
    }
    read_ = readAll(file.get(), path);
    text_ = read_;
}

FileText::FileText(const FilePart& part, const std::string& name) {
    if (part.end <= part.begin || map(part.fd, part.begin, part.end)) return;
    read_.resize(static_cast<std::size_t>(part.end - part.begin));
    const ssize_t n =
        platform::readAt(part.fd, read_.data(), read_.size(), static_cast<off_t>(part.begin));
    if (n < 0) platform::throwErrno(name);
    // The file may end before the part does; the tail that was not filled is dropped.
    read_.resize(static_cast<std::size_t>(n));
    text_ = read_;
}

bool FileText::map(int fd, std::uint64_t begin, std::uint64_t end) {
    // A mapping starts on a page: the bytes before `begin` on its page are
    // mapped too and left out of the text.
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    // With pages of 4096, begin 10000 and end 20000 give start 8192, a mapping of 11808 bytes and
    // a text that starts 1808 bytes into it.
    const std::uint64_t start = begin - begin % page;
    const auto size = static_cast<std::size_t>(end - start);
    void* at =
        ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, static_cast<off_t>(start));
    // No member has been changed yet, so the caller can fall back on reading.
    if (at == MAP_FAILED) return false;
    mapped_ = at;
    mappedSize_ = size;
    text_ = std::string_view(static_cast<const char*>(at) + (begin - start),
                             static_cast<std::size_t>(end - begin));
    return true;
}

FileText::~FileText() {
    // munmap needs the page start and the full mapped size, which text_ does not have when a part
    // begins inside a page.
    if (mapped_) ::munmap(mapped_, mappedSize_);
}

}  // namespace quendle::interchange
