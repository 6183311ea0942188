/*
 * Gives up root first, then the right to start processes, and reports through stderr and the exit
 * status, where 2 means the preparation failed.
 */
#include "tests/manager/files/without_processes.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace quendle::test {

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;
constexpr int kCouldNotPrepare = 2;

}  // namespace

void startWithoutProcesses(ManagerHarness& m, const std::function<std::string()>& failures) {
    fs::permissions(m.dir.path(), fs::perms::all);
    for (const auto& entry : fs::directory_iterator(m.dir.path())) {
        fs::permissions(entry.path(), fs::perms::all);
    }
    // The group changes first, because setgid needs the root rights that setuid gives away.
    if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
        std::_Exit(kCouldNotPrepare);
    }
    rlimit none{0, 0};
    if (::setrlimit(RLIMIT_NPROC, &none) != 0) std::_Exit(kCouldNotPrepare);
    m.start();
    std::string found = failures();
    std::fputs(found.c_str(), stderr);
    // _Exit runs no destructors, so the child does not clean up what its parent still uses.
    std::_Exit(found.empty() ? 0 : 1);
}

}  // namespace quendle::test
