// A card file opened for random access by card number, as the card manager
// keeps it open from start-up to quit. Failures throw platform::Error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "cardfile/card_record.h"

namespace quendle::cardfile {

class CardFile {
public:
    CardFile() = default;
    ~CardFile();
    CardFile(CardFile&& other) noexcept;
    CardFile& operator=(CardFile&& other) noexcept;
    CardFile(const CardFile&) = delete;
    CardFile& operator=(const CardFile&) = delete;

    // Opens `name` (found as DOS finds it, blanks at its end dropped) for
    // reading and writing; a file that does not exist is created empty. An
    // empty name is a bad file name.
    void open(std::string_view name);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    const std::filesystem::path& path() const { return path_; }

    std::uint64_t length() const;
    std::int64_t cardCount() const { return cardCountForLength(length()); }

    // Card n, from 1. Bytes past the end of the file read as spaces.
    CardRecord read(std::int64_t n) const;
    void write(std::int64_t n, const CardRecord& record);
    // Cards 1 to cardCount().
    std::vector<CardRecord> readAll() const;
    // Replaces the whole file by `records` in one step: written beside it,
    // flushed, renamed over it and reopened. On failure the old file stays
    // whole and open.
    void replaceAll(const std::vector<CardRecord>& records);

private:
    void requireOpen() const;
    static std::uint64_t offsetOf(std::int64_t n);

    int fd_ = -1;
    std::filesystem::path path_;
};

}  // namespace quendle::cardfile
