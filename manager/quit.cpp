/*
 * Closing the card file and removing the listing run under separate error handlers, so a reported
 * failure in the first does not skip the second.
 */
#include "manager/quit.h"

#include "manager/error_handler.h"
#include "manager/files/directory_refresh.h"

namespace quendle::manager {

Flow quit(Session& session) {
    runWithErrorHandler(session, [&] { session.cardFile.close(); });
    runWithErrorHandler(session, [] { removeDirectoryListing(); });
    auto& screen = session.screen;
    screen.setPages(2, 0);
    screen.clear();
    screen.setPages(3, 0);
    screen.clear();
    return Flow::Quit;
}

}  // namespace quendle::manager
