/*
 * Lists, replaces and hashes the card files of one directory; the functions share no state, and
 * the listing filters with the same name check that callers can use alone.
 */
#include "interchange/vdir.h"

#include <algorithm>
#include <system_error>

#include "platform/error.h"
#include "platform/replacement_file.h"

namespace quendle::interchange {

namespace fs = std::filesystem;

bool isVcardFileName(std::string_view name) {
    constexpr std::string_view kExtension = ".vcf";
    // The size must exceed the extension's, so ".vcf" alone is refused while "a.vcf" passes.
    return name.size() > kExtension.size() && name.ends_with(kExtension) &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::vector<std::string> listVcardFiles(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        // symlink_status looks at the entry itself; status would follow a link and report its
        // target's type.
        if (isVcardFileName(name) && it->symlink_status(ec).type() == fs::file_type::regular) {
            names.push_back(std::move(name));
        }
    }
    if (ec) throw platform::errorFromErrno(ec.value(), dir.string());
    std::sort(names.begin(), names.end());
    return names;
}

void replaceFile(const fs::path& dir, const std::string& name, std::string_view bytes) {
    platform::ReplacementFile file(dir);
    file.write(bytes);
    file.commit(dir / name);
}

std::uint64_t contentHash(std::string_view bytes) {
    // FNV-1a: enough to notice an edit, and stable across builds and runs.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (char c : bytes) {
        // Without the cast, a signed char from 0x80 up would be sign-extended and alter the hash's
        // upper bits.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

}  // namespace quendle::interchange
