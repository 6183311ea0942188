// A small text file read whole, with failures as platform::Error.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quendle::manager {

std::string readWholeFile(const std::filesystem::path& path);

// None when there is no such file: the usual case needs no exception.
std::optional<std::string> readWholeFileIfAny(const std::filesystem::path& path);

}  // namespace quendle::manager
