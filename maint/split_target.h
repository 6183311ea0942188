// One of the two files divarn writes: created new, filled with whole records,
// and removed again when the split fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cardfile/card_record.h"
#include "maint/record_output.h"

namespace quendle::maint {

class SplitTarget {
public:
    explicit SplitTarget(std::string name);
    ~SplitTarget();
    SplitTarget(const SplitTarget&) = delete;
    SplitTarget& operator=(const SplitTarget&) = delete;

    // Creates the file with the name as given; an existing one is never
    // opened. Failures throw platform::Error, described as the name and the
    // system's text, here and below.
    void create();
    void add(const cardfile::CardRecord& record);
    // Writes out what is held and closes the file.
    void finish();
    // Closes the file without writing what is held.
    void close();
    // Removes the file this object created.
    void remove();

    const std::string& name() const { return name_; }
    std::int64_t count() const { return count_; }
    // The name fields of the first and last record added, trailing white
    // space removed; empty while nothing was added.
    std::string_view firstName() const;
    std::string_view lastName() const;

private:
    void writeBlock(std::string_view bytes);

    std::string name_;
    int fd_ = -1;
    bool created_ = false;
    RecordOutput output_;
    std::int64_t count_ = 0;
    // Whole name fields: trimming only when asked keeps the copy fast.
    std::string firstName_;
    std::string lastName_;
};

}  // namespace quendle::maint
