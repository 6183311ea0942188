// Lines of output gathered into one write, each ended by CR LF.
#pragma once

#include <string>
#include <string_view>

namespace quendle::exporter {

class TextBlock {
public:
    // One line made of `parts` one after the other.
    template <typename... Parts>
    TextBlock& line(const Parts&... parts) {
        (bytes_.append(std::string_view(parts)), ...);
        bytes_ += "\r\n";
        return *this;
    }
    // `count` empty lines.
    TextBlock& emptyLines(int count) {
        for (int i = 0; i < count; ++i) line();
        return *this;
    }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

}  // namespace quendle::exporter
