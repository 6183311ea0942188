// The common error handler: every run-time failure of a command is reported
// on row 25, a key is waited for, and the main command loop resumes.
#pragma once

#include <functional>
#include <string>

#include "manager/session/session.h"

namespace quendle::manager {

// The message for an error code, without the error suffix.
std::string errorMessage(int code);

// Reports `code` on the drawing page and waits for any key, which is used up.
void handleError(Session& session, int code);

// Runs `work`; a platform::Error from it (std::bad_alloc as out of string
// space) abandons it and goes to the handler, after `beforeReport` when one
// is given. A cardfile::StoredButNotReadBack is reported as a change stored
// whose display may be stale, not by its code. Returns whether `work` ran
// to its end. Files the abandoned work
// opened are closed by their owners as the exception unwinds.
bool runWithErrorHandler(Session& session, const std::function<void()>& work,
                         const std::function<void()>& beforeReport = {});

}  // namespace quendle::manager
