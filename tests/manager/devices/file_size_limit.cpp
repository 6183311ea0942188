/*
 * Saves the process's file-size limit and its SIGXFSZ handler, lowers the first and ignores the
 * signal, and puts both back when the object is destroyed.
 */
#include "tests/manager/devices/file_size_limit.h"

#include <stdexcept>

namespace quendle::test {

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
    if (::getrlimit(RLIMIT_FSIZE, &previous_) != 0) throw std::runtime_error("getrlimit failed");
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous_;
    // The hard limit stays, so the old value can be restored.
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit failed");
}

FileSizeLimit::~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
}

}  // namespace quendle::test
