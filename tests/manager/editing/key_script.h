// Key scripts for the line editor tests: plain text is typed as it stands,
// and a name in braces is one key: {Home}, {CtrlEnd}, {^R} for Ctrl-R.
#pragma once

#include <string_view>
#include <vector>

#include "platform/screen/key.h"

namespace quendle::test {

std::vector<platform::Key> parseKeys(std::string_view script);

}  // namespace quendle::test
