// Fixtures of the shared-folder tests: a second user, folders of the kinds
// people share, and the writers run as processes.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace quendle::test {

// A user id and group id no account needs to have.
inline constexpr uid_t kOtherUser = 1002;

// Whether the tests can act as another user here (they run as root).
bool canActAsOtherUser();

// Runs `work` in a child process as kOtherUser; true when it ran to its end.
bool asOtherUser(const std::function<void()>& work);

// A folder the other user may write: sticky and open to all (1777), or a
// group folder of the other user's group (2775); root owns both.
enum class SharedKind { Sticky, Group };
void makeShared(const std::filesystem::path& dir, SharedKind kind);

// What a writer says of a link it will not follow.
inline constexpr const char* kRefused = "a link owned by another user; not followed";

// A card of the name, padded to the record.
std::string card(const std::string& name);

// A vCard file of `names`, one card each.
std::string vcardsOf(const std::vector<std::string>& names);

// A program of this project run in `cwd`, optionally through `wrapper`.
ProgramResult runIn(const std::filesystem::path& cwd, const std::string& program,
                    const std::vector<std::string>& args,
                    const std::vector<std::string>& wrapper = {});

}  // namespace quendle::test
