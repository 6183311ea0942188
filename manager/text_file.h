// A small text file read whole, with failures as platform::Error.
#pragma once

#include <filesystem>
#include <string>

namespace quendle::manager {

std::string readWholeFile(const std::filesystem::path& path);

}  // namespace quendle::manager
