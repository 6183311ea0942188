// The whole of a file as text, mapped into memory where it can be (no copy,
// no zeroed buffer), else read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace quendle::interchange {

struct FilePart;

class FileText {
public:
    // Throws platform::Error when the file cannot be opened or read.
    explicit FileText(const std::filesystem::path& path);
    // The bytes of `part` of a regular file already open, as a stream holds
    // it; the descriptor stays the owner's. Throws platform::Error, under
    // `name`, when they cannot be read.
    FileText(const FilePart& part, const std::string& name);
    ~FileText();
    FileText(const FileText&) = delete;
    FileText& operator=(const FileText&) = delete;

    std::string_view text() const { return text_; }

private:
    // Maps bytes `begin` to `end` of `fd`; false when they cannot be mapped.
    bool map(int fd, std::uint64_t begin, std::uint64_t end);

    void* mapped_ = nullptr;
    std::size_t mappedSize_ = 0;
    std::string read_;  // what could not be mapped: a pipe, say
    std::string_view text_;
};

}  // namespace quendle::interchange
