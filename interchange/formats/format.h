// The formats cardport reads and writes, and how a file's format is told.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace quendle::interchange {

enum class Format { Vcard, Csv, Json, Vdir };

// "vcard", "csv", "json" or "vdir"; none for another name.
std::optional<Format> formatNamed(std::string_view name);

// A source's format: a directory is a vdir; else by its extension (.vcf,
// .vcard, .csv, .json, in any case); else none, to be told from the content.
std::optional<Format> formatOfPath(const std::filesystem::path& path);

// A file's format from its first bytes: "BEGIN:VCARD" is vCard, "[" JSON,
// anything else CSV.
Format formatOfContent(std::string_view text);

}  // namespace quendle::interchange
