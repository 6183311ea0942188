// A vdir: a directory of vCard files, one card each, as vdir tools keep it.
// Files are replaced in one step, so a tool reading beside us never sees
// half a card.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quendle::interchange {

// A plain file name (no directory part) ending in ".vcf".
bool isVcardFileName(std::string_view name);

// The names of the vCard files in `dir` that vdir tools keep in step: regular
// files (not links) whose names end in ".vcf" exactly, sorted. Throws
// platform::Error.
std::vector<std::string> listVcardFiles(const std::filesystem::path& dir);

// Writes `bytes` beside `dir / name` and renames it over. Throws
// platform::Error, and then `dir / name` is as it was.
void replaceFile(const std::filesystem::path& dir, const std::string& name, std::string_view bytes);

// A hash of a file's bytes, to tell whether it changed since the last sync.
std::uint64_t contentHash(std::string_view bytes);

}  // namespace quendle::interchange
