// DOS file names on a case-sensitive file system, and the DOS device names.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quendle::platform {

// The file that a DOS program would open for `name`: the name itself when it
// exists, else the one entry of its directory that matches it without regard
// to case. When there is none, the name as given (so a new file is created
// with the name as typed).
std::filesystem::path resolveDosName(std::string_view name);

enum class DosDevice { None, Con, Lpt1, Prn, Com1, Com2, Nul };

// CON, LPT1, PRN, COM1, COM2 and NUL, in any case and with any extension,
// are devices, not files.
DosDevice dosDeviceOf(std::string_view name);

std::string toUpperAscii(std::string_view text);

}  // namespace quendle::platform
