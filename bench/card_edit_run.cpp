// One card edit on QUIL.DAT in the current directory, by a headless card
// manager, for bench/card_edits.sh: prints the edit's milliseconds and the
// process's peak memory in KiB. Start-up is not timed. With "later", an
// untimed Add comes first: the first change after opening a file checks that
// it is in name order as it copies it (through a buffer), later ones copy in
// the kernel. A pause as short as any typing follows it, in which the file
// that Add replaced is let go of in the background, as it is while a user
// types.
//     card_edit_run add|modify|delete|find [later]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "bench/bench_manager.h"
#include "manager/cards/card_entry.h"
#include "manager/cards/find_name.h"
#include "manager/files/delete_card.h"

int main(int argc, char** argv) {
    using namespace quendle;
    const std::string op = argc > 1 ? argv[1] : "";
    bench::Manager m;
    auto& state = m.session.state;
    if (argc > 2 && std::string(argv[2]) == "later") {
        m.enterFields({"AAA FIRST", "", "", "", "", "", ""});
        manager::addCard(m.session);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    const std::int64_t cards = state.cardCount;
    const auto start = std::chrono::steady_clock::now();
    if (op == "add") {
        // A name in the middle of the file.
        m.enterFields({bench::nameOf(cards / 2) + "A", "2 NEW ROAD", "", "", "", "", ""});
        manager::addCard(m.session);
    } else if (op == "modify") {
        // The first card gets a name that sorts last.
        state.currentCard = 1;
        m.enterFields({"ZZ LAST", "", "", "", "", "", ""});
        manager::modifyCard(m.session);
    } else if (op == "delete") {
        state.currentCard = cards / 2;
        m.keys.type("y");
        m.keys.push(platform::keys::kEnter);
        manager::deleteCard(m.session);
    } else if (op == "find") {
        // A name on no card: the halving misses, then the file is looked through.
        state.searchKey = "NOBODY";
        manager::findCardByKey(m.session);
    } else {
        std::fprintf(stderr, "usage: card_edit_run add|modify|delete|find\n");
        return 2;
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("%.2f %ld\n", ms, usage.ru_maxrss);
    return 0;
}
