// What divarn is asked to do: three file names and the split name, from the
// four arguments or, with no argument, from four prompts.
#pragma once

#include <iosfwd>
#include <optional>
#include <span>
#include <string>

namespace quendle::maint {

struct SplitRequest {
    std::string source;
    std::string target1;
    std::string target2;
    // Trailing white space removed; its length is the compare length.
    std::string splitName;
};

// The longest name or split name taken, as DOS could hold.
inline constexpr std::size_t kMaxSplitText = 79;

// Prompts on `out` and reads one line per answer from `in` when `args` is
// empty. Nothing when the usage line is due: a wrong number of arguments, an
// empty answer, the end of input, or a text longer than kMaxSplitText.
std::optional<SplitRequest> takeSplitRequest(std::span<const std::string> args, std::istream& in,
                                             std::ostream& out);

}  // namespace quendle::maint
