// The directory listing's reader on any bytes: it never fails, and every
// entry is the list form of a card file, at most 12 characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "manager/files/file_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view listing(reinterpret_cast<const char*>(data), size);
    for (const auto& entry : quendle::manager::fileListFromListing(listing)) {
        if (entry.size() > 12 || entry.substr(9, 3) != "DAT") std::abort();
    }
    return 0;
}
