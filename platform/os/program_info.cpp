/*
 * Answers a lone --help or --version on standard output and turns success or failure of the
 * writing into an exit status. Any other command line gets no answer and prints nothing.
 */
#include "platform/os/program_info.h"

#include <cstdio>

namespace quendle::platform {

namespace {

constexpr std::string_view kPackage = "quendle";

bool printed(std::string_view text) {
    // Standard output is buffered, so a full disk may show only at the flush; both must succeed.
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
           std::fflush(stdout) == 0;
}

}  // namespace

std::string_view packageVersion() {
    return QUENDLE_VERSION;
}

std::string versionLine(std::string_view program) {
    std::string line(program);
    if (program != kPackage) line += " (" + std::string(kPackage) + ")";
    return line + " " + std::string(packageVersion());
}

std::optional<int> answerInfoRequest(std::span<const std::string> args, std::string_view program,
                                     std::string_view help) {
    // "--help" with a second argument is left to the program's own parsing.
    if (args.size() != 1) return std::nullopt;
    std::string text;
    if (args[0] == "--help") {
        text = help;
    } else if (args[0] == "--version") {
        text = versionLine(program) + "\n";
    } else {
        return std::nullopt;
    }
    return printed(text) ? 0 : 1;
}

}  // namespace quendle::platform
