// Outside programs for the card manager's tests: small shell scripts put in
// front of PATH (with the built programs' folder after them), and the
// environment variables a test sets, restored afterwards.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tests/support/temp_dir.h"

namespace quendle::test {

class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const std::string& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

class StandInPrograms {
public:
    StandInPrograms();

    // An executable script `name` in the stand-ins' folder running `body` with /bin/sh.
    std::filesystem::path addScript(std::string_view name, std::string_view body);
    // A stand-in letter program that records its working directory in
    // "skerrow.cwd" and the "SK.PRM" it found in "skerrow.prm", both in the
    // stand-ins' folder.
    void addLetterProgram();
    // A shell for Alt-E: runs `body`, recording its arguments' count first in "shell.args".
    void setShell(std::string_view body);

    // A file the stand-ins wrote into their folder, or none.
    std::optional<std::string> record(std::string_view name) const;
    const std::filesystem::path& folder() const { return tools_.path(); }

private:
    TempDir tools_;
    ScopedEnvironment path_;
    std::optional<ScopedEnvironment> shell_;
};

}  // namespace quendle::test
