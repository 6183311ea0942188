#include "manager/main_loop.h"

#include "manager/card_screen/card_screen.h"
#include "manager/error_handler.h"
#include "manager/files/outside_change.h"
#include "manager/start_up.h"

namespace quendle::manager {

Flow runKeyThroughTable(Session& session, std::span<const KeyEntry> table) {
    for (const auto& entry : table) {
        if (entry.action == nullptr || !(entry.key == session.state.currentKey)) continue;
        Flow flow = entry.action(session);
        if (flow == Flow::Returns && entry.exit == Exit::Leaves) flow = Flow::LoopStart;
        if (flow != Flow::Returns) return flow;
    }
    return Flow::Returns;
}

std::chrono::milliseconds idleWait(const Session& session) {
    std::chrono::milliseconds wait = session.clock.untilNextSecond();
    if (session.keyboard.locksNeedPolling() && wait > kLockPollPeriod) wait -= kLockPollPeriod;
    return wait;
}

void runMainLoop(Session& session) {
    // The first wait may last up to a second: the status line comes first.
    refreshStatusLine(session);
    bool quitting = false;
    while (!quitting) {
        auto key = session.keyboard.poll(idleWait(session));
        if (!key) {
            // Another program's change shows at the next tick, with no key.
            runWithErrorHandler(session, [&] { showOutsideChange(session); });
            refreshStatusLine(session);
            continue;
        }
        session.state.currentKey = *key;
        runWithErrorHandler(session, [&] {
            Flow flow = runKeyThroughTable(session, keyTable());
            if (flow == Flow::Resume) resumeBrowsing(session);
            quitting = flow == Flow::Quit;
        });
        // The count and file name a command changed show with its card, even
        // while keys keep coming.
        if (!quitting) refreshStatusLine(session);
    }
}

}  // namespace quendle::manager
