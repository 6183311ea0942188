// A vdir: a directory of vCard files, one card each, as vdir tools keep it.
// Files are replaced in one step, so a tool reading beside us never sees
// half a card.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/os/deferred_signals.h"
#include "platform/os/replacement_file.h"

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

// Files of one directory replaced together, each as replaceFile() does it
// but at a fraction of its flushes: a batch is written in full beside its
// places, every file of it flushed before any is renamed, then all are
// renamed and the directory flushed once. Every file is whole or absent at
// every instant; a file not yet renamed when the writer is killed is a
// leftover as replaceFile()'s would be. A batch is a few hundred files, to
// keep as many descriptors open.
class FileReplacements {
public:
    explicit FileReplacements(std::filesystem::path dir);
    // Writes `bytes` beside `dir / name`; a full batch is committed. Throws
    // platform::Error.
    void add(const std::string& name, std::string_view bytes);
    // Commits what is written. Throws platform::Error, and then some files
    // of the batch may be in place and the others as they were.
    void commit();

private:
    void syncFileSystem() const;

    static constexpr std::size_t kBatchSize = 256;

    // Held before any file's own, so that files released in any order keep
    // the signals held until the batch is gone.
    platform::DeferredSignals deferred_;
    std::filesystem::path dir_;
    std::vector<std::pair<std::unique_ptr<platform::ReplacementFile>, std::string>> pending_;
};

// A hash of a file's bytes, to tell whether it changed since the last sync.
std::uint64_t contentHash(std::string_view bytes);

}  // namespace quendle::interchange
