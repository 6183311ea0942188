#include "interchange/formats/format.h"

#include <system_error>

#include "interchange/text/text_scan.h"
#include "interchange/formats/vcard/vcard_lines.h"

namespace quendle::interchange {

std::optional<Format> formatNamed(std::string_view name) {
    if (name == "vcard") return Format::Vcard;
    if (name == "csv") return Format::Csv;
    if (name == "json") return Format::Json;
    if (name == "vdir") return Format::Vdir;
    return std::nullopt;
}

std::optional<Format> formatOfPath(const std::filesystem::path& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return Format::Vdir;
    const std::string extension = path.extension().string();
    if (equalsIgnoreCase(extension, ".vcf") || equalsIgnoreCase(extension, ".vcard")) {
        return Format::Vcard;
    }
    if (equalsIgnoreCase(extension, ".csv")) return Format::Csv;
    if (equalsIgnoreCase(extension, ".json")) return Format::Json;
    return std::nullopt;
}

Format formatOfContent(std::string_view text) {
    text = withoutByteOrderMark(text);
    const auto start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return Format::Csv;
    text.remove_prefix(start);
    constexpr std::string_view kBegin = "BEGIN:VCARD";
    if (text.size() >= kBegin.size() && equalsIgnoreCase(text.substr(0, kBegin.size()), kBegin)) {
        return Format::Vcard;
    }
    return text.front() == '[' ? Format::Json : Format::Csv;
}

}  // namespace quendle::interchange
