// The main command loop: the key table's order, returns and leaves, and the idle poll.
#include "manager/main_loop.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "manager/start_up.h"
#include "platform/scripted_keyboard.h"
#include "tests/manager/manager_harness.h"

namespace quendle::test {
namespace {

using manager::Exit;
using manager::Flow;
using manager::KeyEntry;
using manager::Session;
using platform::Key;

std::vector<std::string> ran;

const Key kMenu = Key::alt('U');
const Key kChosen = Key::ctrl('O');

Flow menu(Session& s) {
    ran.push_back("menu");
    s.state.currentKey = kChosen;
    return Flow::Returns;
}
Flow earlier(Session&) {
    ran.push_back("earlier");
    return Flow::Returns;
}
Flow chosen(Session&) {
    ran.push_back("chosen");
    return Flow::Returns;
}
Flow after(Session&) {
    ran.push_back("after");
    return Flow::Returns;
}

// A key chosen in the menu runs the entries after the menu's in the same pass;
// the entries before it are not compared again.
constexpr std::array<KeyEntry, 5> kTable{{
    {Key::ctrl('O'), earlier, Exit::Returns, "an entry before the menu"},
    {Key::alt('U'), menu, Exit::Returns, "menu"},
    {Key::alt('Z'), nullptr, Exit::Returns, "no action yet"},
    {Key::ctrl('O'), chosen, Exit::Leaves, "chosen in the menu"},
    {Key::ctrl('O'), after, Exit::Returns, "after a leaving entry"},
}};

TEST(KeyTable, TheComparisonGoesOnWithTheKeyAsTheActionLeftIt) {
    ManagerHarness m;
    ran.clear();
    m.state().currentKey = kMenu;
    EXPECT_EQ(manager::runKeyThroughTable(m.session, kTable), Flow::LoopStart);
    EXPECT_EQ(ran, (std::vector<std::string>{"menu", "chosen"}));
}

TEST(KeyTable, AnEntryWithoutActionIsNotMatched) {
    ManagerHarness m;
    ran.clear();
    m.state().currentKey = Key::alt('Z');
    EXPECT_EQ(manager::runKeyThroughTable(m.session, kTable), Flow::Returns);
    EXPECT_TRUE(ran.empty());
}

TEST(KeyTable, AReturningEntryLetsLaterEntriesSeeTheSameKey) {
    constexpr std::array<KeyEntry, 2> table{{
        {Key::ctrl('O'), earlier, Exit::Returns, "first"},
        {Key::ctrl('O'), after, Exit::Returns, "second"},
    }};
    ManagerHarness m;
    ran.clear();
    m.state().currentKey = Key::ctrl('O');
    EXPECT_EQ(manager::runKeyThroughTable(m.session, table), Flow::Returns);
    EXPECT_EQ(ran, (std::vector<std::string>{"earlier", "after"}));
}

// Records the time limit of every key request.
class RecordingKeyboard : public platform::ScriptedKeyboard {
public:
    std::vector<std::optional<std::chrono::milliseconds>> limits;

protected:
    std::optional<Key> read(std::optional<std::chrono::milliseconds> limit) override {
        limits.push_back(limit);
        return ScriptedKeyboard::read(limit);
    }
};

TEST(MainLoop, WaitsForKeysWithAShortLimitAndRefreshesTheStatusLineWhenIdle) {
    TempDir dir;
    ChangeDir inDir(dir.path());
    writeFile(dir / "QUIL.DAT", cardFileBytes({"ADAMS", "BAKER"}));
    RecordingKeyboard keys;
    platform::FixedClock clock({2024, 3, 5, 7, 8, 9});
    platform::TextScreen screen;
    Session session(screen, keys, clock);
    keys.push(platform::keys::kDown);
    manager::startUp(session);
    EXPECT_EQ(screen.text(2, 1, 2, 10), std::string(10, ' ')) << "no status before an idle poll";
    EXPECT_THROW(manager::runMainLoop(session), platform::ScriptEnded);
    ASSERT_EQ(keys.limits.size(), 3u);  // the key, one idle poll, the end of the script
    for (const auto& limit : keys.limits) {
        ASSERT_TRUE(limit.has_value()) << "the loop never waits without a limit";
        EXPECT_GT(limit->count(), 0) << "the loop never spins";
        EXPECT_LE(limit->count(), 100);
    }
    EXPECT_EQ(screen.text(2, 1, 2, 10), "03-05-2024");
    EXPECT_EQ(screen.text(2, 15, 12, 5), "BAKER");
}

}  // namespace
}  // namespace quendle::test
