// The sync state reader on any bytes: it reads them or throws ParseError,
// and what it reads is written back to the same state.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "interchange/text/parse_error.h"
#include "interchange/vdir/sync_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    using namespace quendle::interchange;
    try {
        SyncState state = parseSyncState(input, "fuzz");
        if (parseSyncState(formatSyncState(state), "again") != state) std::abort();
    } catch (const ParseError&) {
    }
    return 0;
}
