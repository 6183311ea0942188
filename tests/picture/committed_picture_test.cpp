// The picture in the README is the one the card manager draws today.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace quendle::test {
namespace {

TEST(CommittedPicture, IsWhatTheCardManagerDrawsToday) {
    TempDir dir;
    CommandResult drawn = runCommand({QUENDLE_PICTURE_TOOL, (dir / "card-screen.svg").string()});
    ASSERT_EQ(drawn.status, 0) << drawn.out;
    std::string fresh = readFile(dir / "card-screen.svg");
    EXPECT_NE(fresh.find("ADAMS, ANN"), std::string::npos);
    EXPECT_TRUE(fresh == readFile(QUENDLE_COMMITTED_PICTURE))
        << "doc/card-screen.svg is out of date: run cmake --build BUILD --target picture_svg";
}

}  // namespace
}  // namespace quendle::test
