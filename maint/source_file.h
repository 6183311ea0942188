// A card file opened for reading from start to end, found as DOS finds a
// name. Only a regular file is accepted: a directory, device or pipe is not a
// card file, and a pipe would block the open.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

namespace quendle::maint {

class SourceFile {
public:
    // Throws platform::Error, described as `name` and the system's text.
    explicit SourceFile(std::string_view name);
    ~SourceFile();
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    int fd() const { return fd_; }
    // The file on disk, which may differ from the name in case.
    const std::filesystem::path& path() const { return path_; }
    // DOS takes a file without any write bit as read-only, whoever runs.
    bool readOnly() const;
    void close();

private:
    int fd_ = -1;
    std::filesystem::path path_;
    mode_t mode_ = 0;
};

}  // namespace quendle::maint
