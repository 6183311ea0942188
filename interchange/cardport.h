// The cardport command line: import, export, sync, --help and --version.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace quendle::interchange {

// `args` are the arguments after the program name. Exported text goes to
// `outputFd` when it has no destination; --help and --version answer on
// standard output. Returns the exit status: 0, 1 when anything failed, 2 for
// a usage error.
int runCardport(const std::vector<std::string>& args, int outputFd, std::ostream& err);

}  // namespace quendle::interchange
