// A limit on the size of the files this process writes, for as long as the
// object lives: a write past it fails with EFBIG (a full disk to the card
// manager) instead of raising SIGXFSZ.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <cstdint>

namespace quendle::test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

}  // namespace quendle::test
