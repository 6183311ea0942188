/*
 * Builds what the shared-folder tests work on: folders with exact owners and modes, card and vCard
 * contents, actions done as a second user, and program runs. Switching user and giving a folder to
 * another group need root, so tests ask canActAsOtherUser() first.
 */
#include "tests/cardfile/shared/shared_fixtures.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cardfile/card_record.h"

namespace quendle::test {

namespace fs = std::filesystem;

bool canActAsOtherUser() {
    return ::geteuid() == 0;
}

bool asOtherUser(const std::function<void()>& work) {
    pid_t child = ::fork();
    if (child == 0) {
        // The groups go first, since after setuid() the child no longer has the right to change
        // them.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherUser) != 0 ||
            ::setuid(kOtherUser) != 0) {
            ::_exit(2);
        }
        // The work runs in a copy of the process, so variables it sets are lost to the caller; it
        // reports failure by exiting with a nonzero status.
        work();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void makeShared(const fs::path& dir, SharedKind kind) {
    fs::create_directories(dir);
    // chmod() sets the mode exactly, where the mode of a newly made folder is cut by the umask.
    if (kind == SharedKind::Sticky) {
        ::chmod(dir.c_str(), 01777);
    } else {
        [[maybe_unused]] int changed = ::chown(dir.c_str(), 0, kOtherUser);
        ::chmod(dir.c_str(), 02775);
    }
}

std::string card(const std::string& name) {
    std::string record = name;
    // A name longer than the record would be cut to its size.
    record.resize(cardfile::kRecordSize, ' ');
    return record;
}

std::string vcardsOf(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name + "\r\nN:" + name +
                ";;;;\r\nTEL:555 0100\r\nEND:VCARD\r\n";
    }
    return text;
}

ProgramResult runIn(const fs::path& cwd, const std::string& program,
                    const std::vector<std::string>& args, const std::vector<std::string>& wrapper) {
    ProgramRun run;
    run.args = args;
    run.cwd = cwd;
    run.wrapper = wrapper;
    // Leak checking cannot work in a process that strace is tracing, as some wrappers here do.
    run.env = {{"ASAN_OPTIONS", "detect_leaks=0"}};
    return runProgram(program, run);
}

}  // namespace quendle::test
