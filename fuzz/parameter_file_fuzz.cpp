// The parameter file's reader on any bytes: it never fails, and four values
// written by the writer always read back as written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "manager/session/manager_state.h"
#include "manager/session/parameter_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    quendle::manager::parseParameterItems(input);

    // The same bytes cut into four values (without line ends, which a
    // one-line file cannot hold) must survive the round trip.
    quendle::manager::ManagerState state;
    std::string* values[] = {&state.comPort, &state.dialMode, &state.defaultFile,
                             &state.modemString};
    std::size_t quarter = size / 4;
    for (int i = 0; i < 4; ++i) {
        std::string value(input.substr(quarter * i, i == 3 ? std::string_view::npos : quarter));
        std::erase_if(value, [](char c) { return c == '\r' || c == '\n'; });
        *values[i] = value;
    }
    auto items = quendle::manager::parseParameterItems(formatParameterLine(state));
    if (items.size() != 4) std::abort();
    for (int i = 0; i < 4; ++i) {
        if (items[i] != *values[i]) std::abort();
    }
    return 0;
}
