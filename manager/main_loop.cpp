#include "manager/main_loop.h"

#include "manager/card_screen.h"
#include "manager/error_handler.h"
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

void runMainLoop(Session& session) {
    bool quitting = false;
    while (!quitting) {
        auto key = session.keyboard.poll(kIdlePollLimit);
        if (!key) {
            refreshStatusLine(session);
            continue;
        }
        session.state.currentKey = *key;
        runWithErrorHandler(session, [&] {
            Flow flow = runKeyThroughTable(session, keyTable());
            if (flow == Flow::Resume) resumeBrowsing(session);
            quitting = flow == Flow::Quit;
        });
    }
}

}  // namespace quendle::manager
