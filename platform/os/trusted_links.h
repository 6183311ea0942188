// Symbolic links in folders that other people can write. A link is followed
// to the file it leads to only when whoever made it could have changed that
// file's name anyway: the user running the program, root, or the folder's
// owner in a folder no one else may write. Any other link is refused, so a
// name planted in a shared folder never turns a write against another file.
// The file a link leads to is not checked: the user chose it.
#pragma once

#include <sys/stat.h>

#include <filesystem>

#include "platform/os/error.h"

namespace quendle::platform {

// Whether the link described by `link` (lstat), lying in the folder
// described by `folder`, may be followed.
bool linkMayBeFollowed(const struct stat& link, const struct stat& folder);

// "NAME: a link owned by another user; not followed", as a path error (ELOOP).
class UntrustedLink : public Error {
public:
    explicit UntrustedLink(const std::filesystem::path& name);
};

// The path `path` leads to: each symbolic link in its last part followed
// while it may be (see above), checked in the folder it lies in. Throws
// UntrustedLink for one that may not be followed, and ELOOP for a circle.
// A name that is no link, or does not exist, comes back as it is.
std::filesystem::path followTrustedLinks(const std::filesystem::path& path);

// Opens `path` with `flags` (O_NOFOLLOW is added: the last part is opened
// only as the file itself), after following the links followTrustedLinks()
// follows. A link put there meanwhile is refused as UntrustedLink when it is one.
// Returns the descriptor; throws Error.
int openThroughTrustedLinks(const std::filesystem::path& path, int flags, mode_t mode = 0);

}  // namespace quendle::platform
