/*
 * Settles the working directory from the arguments. The change holds for the whole process and
 * every relative path resolved later, so it must come before files are opened by relative name.
 */
#include "manager/files/card_directory.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>

namespace quendle::manager {

std::optional<int> enterCardDirectory(std::span<const std::string> args, std::ostream& err) {
    constexpr int kRefused = 1;
    if (args.empty()) return std::nullopt;
    if (args.size() > 1) {
        err << "Usage: quendle [DIRECTORY]\n" << std::flush;
        return kRefused;
    }
    if (::chdir(args[0].c_str()) != 0) {
        err << "quendle: " << args[0] << ": " << std::strerror(errno) << '\n' << std::flush;
        return kRefused;
    }
    return std::nullopt;
}

}  // namespace quendle::manager
