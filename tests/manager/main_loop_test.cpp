// The main command loop: the key table's order, returns and leaves, and the idle poll.
#include "manager/main_loop.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "manager/start_up.h"
#include "platform/screen/scripted_keyboard.h"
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
    bool pollsLocks = false;

    bool locksNeedPolling() const override { return pollsLocks; }

protected:
    std::optional<Key> read(std::optional<std::chrono::milliseconds> limit) override {
        limits.push_back(limit);
        return ScriptedKeyboard::read(limit);
    }
};

// A fixed time that is `untilNext` away from its next second.
class TurningClock : public platform::FixedClock {
public:
    explicit TurningClock(std::chrono::milliseconds untilNext)
        : FixedClock({2024, 3, 5, 7, 8, 9}), untilNext_(untilNext) {}
    std::chrono::milliseconds untilNextSecond() const override { return untilNext_; }

private:
    std::chrono::milliseconds untilNext_;
};

TEST(MainLoop, WaitsForAKeyUntilTheShownSecondOrTheLockStatesMayChange) {
    using std::chrono::milliseconds;
    struct Case {
        milliseconds untilNextSecond;
        bool pollsLocks;
        milliseconds wait;
    };
    const Case cases[] = {
        {milliseconds{1000}, false, milliseconds{1000}},
        {milliseconds{700}, false, milliseconds{700}},
        {milliseconds{700}, true, milliseconds{200}},  // the half second comes first
        {milliseconds{300}, true, milliseconds{300}},
        {milliseconds{1}, true, milliseconds{1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.untilNextSecond.count());
        TempDir dir;
        ChangeDir inDir(dir.path());
        writeFile(dir / "QUIL.DAT", cardFileBytes({"ADAMS", "BAKER"}));
        RecordingKeyboard keys;
        keys.pollsLocks = c.pollsLocks;
        TurningClock clock(c.untilNextSecond);
        platform::TextScreen screen;
        Session session(screen, keys, clock);
        keys.push(platform::keys::kDown);
        manager::startUp(session);
        EXPECT_THROW(manager::runMainLoop(session), platform::ScriptEnded);
        ASSERT_EQ(keys.limits.size(), 3u);  // the key, one idle poll, the end of the script
        for (const auto& limit : keys.limits) EXPECT_EQ(limit, c.wait);
        EXPECT_EQ(screen.text(2, 1, 2, 10), "03-05-2024");
        EXPECT_EQ(screen.text(2, 15, 12, 5), "BAKER");
    }
}

TEST(MainLoop, TheStatusLineIsDrawnAfterEachCommandWhileKeysKeepComing) {
    ManagerHarness m;
    m.writeCards("QUIL.DAT", {"ADAMS"});
    m.start();
    m.clock.set({2024, 3, 5, 9, 10, 11});
    // Add a card, then Modify at once: its line editor waits for a key when
    // the script has run out, so no poll has come back empty since the add.
    m.press({Key::alt('A')});
    for (const char* field : {"BAKER", "", "", "", "", "", ""}) {
        m.keys.type(field);
        m.press({platform::keys::kEnter});
    }
    m.press({Key::alt('M')});
    EXPECT_FALSE(m.resume());
    EXPECT_EQ(m.state().cardCount, 2);
    EXPECT_EQ(m.text(1, 35, 10), "CARDS:  2 ");
    EXPECT_EQ(m.text(1, 71, 8), "09:10:11");
}

}  // namespace
}  // namespace quendle::test
