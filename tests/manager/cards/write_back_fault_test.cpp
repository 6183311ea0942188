// The rewrite of a change failing: the error is reported, and the card file
// on disk holds exactly what it held.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>

#include "tests/manager/cards/cards_fixture.h"
#include "tests/support/tmux_session.h"

namespace quendle::test {
namespace {

using cardfile::CardRecord;
using platform::Key;

// A fault in force until the object goes.
class Fault {
public:
    explicit Fault(std::function<void()> undo) : undo_(std::move(undo)) {}
    ~Fault() { undo_(); }
    Fault(const Fault&) = delete;
    Fault& operator=(const Fault&) = delete;

private:
    std::function<void()> undo_;
};
// None when the fault cannot be made here.
using FaultInForce = std::unique_ptr<Fault>;

// Files may not grow past `limit` bytes: a write at or past it fails with
// EFBIG (the signal it would also raise is ignored meanwhile).
FaultInForce fileSizeLimit(rlim_t limit) {
    rlimit old{};
    if (::getrlimit(RLIMIT_FSIZE, &old) != 0) return nullptr;
    rlimit low = old;
    low.rlim_cur = limit;
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (::setrlimit(RLIMIT_FSIZE, &low) != 0) {
        std::signal(SIGXFSZ, oldHandler);
        return nullptr;
    }
    return std::make_unique<Fault>([old, oldHandler] {
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    });
}

// Nothing can be made in `dir`, not even by root; the files in it can still
// be written.
FaultInForce immutableDirectory(const std::filesystem::path& dir) {
    if (runCommand({"chattr", "+i", dir.string()}).status != 0) return nullptr;
    return std::make_unique<Fault>([dir] { runCommand({"chattr", "-i", dir.string()}); });
}

struct FaultCase {
    const char* label;
    std::function<FaultInForce(const std::filesystem::path& dir, std::uint64_t fileSize)> make;
    std::string report;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.label;
}

class WriteBackFault : public testing::TestWithParam<FaultCase> {};

TEST_P(WriteBackFault, LeavesEveryCardOfTheOldFile) {
    CardsManager m;
    const std::vector<std::string> names{"ADAMS", "BAKER", "CLARK", "DAVIS", "EVANS", "FROST"};
    m.files.writeCards("QUIL.DAT", names);
    std::uint64_t size = names.size() * cardfile::kRecordSize;
    m.start();

    // The first card gets a name that sorts last; the sorted copy cannot be made whole.
    m.press({Key::alt('M')});
    m.enterFields({"ZIMMER", "", "", "", "", "", ""});
    m.press({Key::character(' ')});  // taken by the error report
    {
        FaultInForce fault = GetParam().make(m.files.dir.path(), size);
        if (!fault) GTEST_SKIP() << GetParam().label << " cannot be set up here";
        m.resume();
    }

    const auto& reporting = m.keys.screensAtKeys.back();
    EXPECT_EQ(reporting.text(2, 25, 20, static_cast<int>(GetParam().report.size())),
              GetParam().report);
    EXPECT_EQ(reporting.text(2, 25, 2, 10), "SORTING RE");
    EXPECT_EQ(reporting.cell(2, 25, 2).attr, colours(12, 1));

    // The change and its sort are one rewrite: the old file stays as it was,
    // and so do the card on show and the record buffer.
    std::vector<CardRecord> expected;
    for (const auto& name : names) expected.push_back(namedCard(name));
    EXPECT_EQ(m.records(), expected);
    EXPECT_EQ(reporting.text(2, 15, 12, 6), "ADAMS ");
    EXPECT_EQ(m.state().record, expected[0]);
    EXPECT_EQ(m.state().cardCount, 6);
    // No half-written copy is left beside it.
    for (const auto& entry : std::filesystem::directory_iterator(m.files.dir.path())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with("QU") &&
                     entry.path().filename() != "QUIL.DAT" && entry.path().filename() != "QUILFILE")
            << entry.path();
    }
    // The card file is still open and whole: the next command works on it.
    m.press({Key::alt('F')});
    m.enterLine("frost");
    m.resume();
    EXPECT_EQ(m.state().currentCard, 6);
    EXPECT_EQ(m.text(15, 12, 5), "FROST");
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteBackFault,
                         testing::Values(
                             // The copy stops half-way.
                             FaultCase{"WriteFailsPartWay",
                                       [](const std::filesystem::path&, std::uint64_t size) {
                                           return fileSizeLimit(size / 2 + 10);
                                       },
                                       "DISK FULL - PRESS ANY KEY"},
                             FaultCase{"DirectoryTakesNoNewFile",
                                       [](const std::filesystem::path& dir, std::uint64_t) {
                                           return immutableDirectory(dir);
                                       },
                                       "DISK WRITE PROTECTED - PRESS ANY KEY"}),
                         [](const testing::TestParamInfo<FaultCase>& p) {
                             return std::string(p.param.label);
                         });

}  // namespace
}  // namespace quendle::test
