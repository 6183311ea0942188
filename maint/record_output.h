// Collects whole records and hands them on in large blocks, so that copying
// a card file costs few system calls.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "cardfile/card_record.h"

namespace quendle::maint {

class RecordOutput {
public:
    // Receives each block; it reports a failure by throwing.
    using Sink = std::function<void(std::string_view)>;

    explicit RecordOutput(Sink sink);
    void add(const cardfile::CardRecord& record);
    // Hands on what is collected.
    void flush();

private:
    Sink sink_;
    std::string pending_;
};

}  // namespace quendle::maint
