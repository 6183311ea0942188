// Reads and writes on a descriptor with the retry after a signal (EINTR)
// done once, here, so that no caller writes that loop again.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string_view>

namespace quendle::platform {

// Writes all of `bytes` to the blocking `fd`. Returns 0 when all went, else
// the errno of the failed write; a write that stores nothing counts as a
// full disk (ENOSPC).
int writeAll(int fd, std::string_view bytes);

// read(2) that never fails with EINTR: the count read, 0 at the end, or -1
// with errno set.
ssize_t readSome(int fd, void* into, std::size_t size);

// pread(2) of all `size` bytes at `offset`, short only at the end of the
// file: the count read, or -1 with errno set.
ssize_t readAt(int fd, void* into, std::size_t size, off_t offset);

// close(2) where an interrupted close counts as closed (Linux frees the
// descriptor all the same): 0, or the errno of the failure.
int closeDescriptor(int fd);

}  // namespace quendle::platform
