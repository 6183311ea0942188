// The card file a utility reads, opened as DOS opens a name: case does not
// matter, and CON (standard input) and NUL (no data) are devices. The
// printer and the serial ports cannot be read: access denied.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <string_view>

namespace quendle::exporter {

class Source {
public:
    // Throws RunError with the open's error number.
    explicit Source(std::string_view name);
    ~Source();
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    std::FILE* stream() const { return stream_; }
    // The file opened, for telling whether another name denotes it; null
    // for a device.
    const struct stat* file() const { return isFile_ ? &stat_ : nullptr; }
    void close();

private:
    void openFile(std::string_view name);

    std::FILE* stream_ = nullptr;
    bool owned_ = true;
    bool isFile_ = false;
    struct stat stat_ {};
};

}  // namespace quendle::exporter
