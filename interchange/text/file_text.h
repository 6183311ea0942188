// The whole of a file as text, mapped into memory where it can be (no copy,
// no zeroed buffer), else read.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quendle::interchange {

class FileText {
public:
    // Throws platform::Error when the file cannot be opened or read.
    explicit FileText(const std::filesystem::path& path);
    ~FileText();
    FileText(const FileText&) = delete;
    FileText& operator=(const FileText&) = delete;

    std::string_view text() const { return text_; }

private:
    void* mapped_ = nullptr;
    std::size_t mappedSize_ = 0;
    std::string read_;  // a file that is no regular file (a pipe, say)
    std::string_view text_;
};

}  // namespace quendle::interchange
