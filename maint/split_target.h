// One of the two files divarn writes, through a copy as every writer of a
// card file does: the records go to a new file beside the target, which
// takes the target's name only once it is complete and on the disk. Until
// then the target is not there; a split that fails or is stopped leaves
// none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cardfile/card_record.h"
#include "maint/record_output.h"
#include "platform/os/replacement_file.h"

namespace quendle::maint {

class SplitTarget {
public:
    explicit SplitTarget(std::string name);
    SplitTarget(const SplitTarget&) = delete;
    SplitTarget& operator=(const SplitTarget&) = delete;

    // Makes the copy in the target's directory. Failures throw
    // platform::Error, described as the target's name and the system's
    // text, here and below.
    void create();
    void add(const cardfile::CardRecord& record);
    // Writes out what is held and brings the copy to the disk.
    void finish();
    // Gives the finished copy the target's name, which must still be free:
    // an entry made there meanwhile is never replaced (EEXIST).
    void commit();
    // Takes the target away again: the copy, or the file commit() named.
    void remove();

    const std::string& name() const { return name_; }
    std::int64_t count() const { return count_; }
    // The name fields of the first and last record added, trailing white
    // space removed; empty while nothing was added.
    std::string_view firstName() const;
    std::string_view lastName() const;

private:
    // Runs a file operation, its failure told under the target's name.
    template <typename Operation>
    void asTarget(Operation operation);

    std::string name_;
    std::optional<platform::ReplacementFile> copy_;
    bool committed_ = false;
    RecordOutput output_;
    std::int64_t count_ = 0;
    // Whole name fields: trimming only when asked keeps the copy fast.
    std::string firstName_;
    std::string lastName_;
};

}  // namespace quendle::maint
