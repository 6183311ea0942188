#include "interchange/vdir/vdir.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "interchange/text/text_scan.h"
#include "platform/os/error.h"
#include "platform/os/replacement_file.h"

namespace quendle::interchange {

namespace fs = std::filesystem;

bool isVcardFileName(std::string_view name) {
    constexpr std::string_view kExtension = ".vcf";
    return name.size() > kExtension.size() && name.ends_with(kExtension) &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::vector<std::string> listVcardFiles(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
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

FileReplacements::FileReplacements(fs::path dir) : dir_(std::move(dir)) {
    pending_.reserve(kBatchSize);
}

void FileReplacements::add(const std::string& name, std::string_view bytes) {
    auto file = std::make_unique<platform::ReplacementFile>(dir_);
    file->write(bytes);
    pending_.emplace_back(std::move(file), name);
    if (pending_.size() == kBatchSize) commit();
}

void FileReplacements::commit() {
    if (pending_.empty()) return;
    // One flush of the file system takes every file's bytes to the disk at
    // once, where a flush of each would wait for the disk as many times.
    syncFileSystem();
    // Each takes its target's permissions as it is renamed, so that one not
    // yet renamed keeps the mark of a leftover.
    for (auto& [file, name] : pending_) {
        file->commit(dir_ / name, platform::ReplacementFile::Durability::Unsynced);
    }
    pending_.clear();
    // The renames and permissions reach the disk together.
    syncFileSystem();
}

void FileReplacements::syncFileSystem() const {
    int dir = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) platform::throwErrno(dir_.string());
    int synced = ::syncfs(dir);
    ::close(dir);
    if (synced != 0) platform::throwErrno(dir_.string());
}

std::uint64_t contentHash(std::string_view bytes) {
    // Enough to notice an edit.
    return fnv1a(bytes);
}

}  // namespace quendle::interchange
