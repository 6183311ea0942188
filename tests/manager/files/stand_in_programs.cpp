#include "tests/manager/files/stand_in_programs.h"

#include <sys/stat.h>

#include <cstdlib>

#include "tests/support/run_program.h"

namespace quendle::test {

namespace fs = std::filesystem;

namespace {

std::string searchPathWith(const fs::path& tools) {
    const char* path = std::getenv("PATH");
    return tools.string() + ":" + programPath("").string() + ":" + (path ? path : "/bin:/usr/bin");
}

}  // namespace

ScopedEnvironment::ScopedEnvironment(std::string name, const std::string& value)
    : name_(std::move(name)) {
    // An unset variable leaves old_ empty, and the destructor then removes it again instead of
    // leaving it set to an empty string.
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    ::setenv(name_.c_str(), value.c_str(), 1);
}

ScopedEnvironment::~ScopedEnvironment() {
    if (old_) {
        ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

// tools_ is declared before path_, so the folder's path is known here, and PATH is restored before
// tools_ is destroyed.
StandInPrograms::StandInPrograms() : path_("PATH", searchPathWith(tools_.path())) {}

fs::path StandInPrograms::addScript(std::string_view name, std::string_view body) {
    fs::path script = tools_ / name;
    writeFile(script, "#!/bin/sh\n" + std::string(body) + "\n");
    ::chmod(script.c_str(), 0755);
    return script;
}

void StandInPrograms::addLetterProgram() {
    std::string here = folder().string();
    addScript("skerrow", "pwd > '" + here + "/skerrow.cwd'\n" + "[ -f SK.PRM ] && cat SK.PRM > '" +
                             here + "/skerrow.prm'\n" + "exit 3");
}

void StandInPrograms::setShell(std::string_view body) {
    std::string here = folder().string();
    fs::path shell =
        addScript("stand-in-shell", "echo $# > '" + here + "/shell.args'\n" + std::string(body));
    // A second call destroys the earlier ScopedEnvironment first, which restores SHELL, so the new
    // one again saves the original value.
    shell_.emplace("SHELL", shell.string());
}

std::optional<std::string> StandInPrograms::record(std::string_view name) const {
    if (!fs::exists(tools_ / name)) return std::nullopt;
    return readFile(tools_ / name);
}

}  // namespace quendle::test
