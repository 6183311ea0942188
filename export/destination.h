// A converter's destination by name: the DOS devices CON, LPT1/PRN, COM1,
// COM2 and NUL in any case, or a disk file found as DOS finds a name (an
// existing file of another case is the one emptied).
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string_view>

#include "export/output.h"

namespace quendle::exporter {

// The name is a disk file that is the file `source` (same device and inode),
// so creating it would empty the source.
bool namesFile(std::string_view name, const struct stat& source);

// Opens the destination. Throws RunError with the open's error number.
std::unique_ptr<Output> openDestination(std::string_view name, Console& console);

}  // namespace quendle::exporter
