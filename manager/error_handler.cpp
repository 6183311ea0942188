#include "manager/error_handler.h"

#include <array>
#include <new>
#include <string_view>

#include "platform/screen/palette.h"
#include "manager/session/print_at.h"
#include "manager/session/signed_number.h"
#include "platform/os/error.h"

namespace quendle::manager {

namespace {

namespace code = platform::code;

struct ErrorText {
    int code;
    std::string_view text;
};

// Tested in this order; any other code is reported by its number.
constexpr std::array<ErrorText, 6> kErrorTexts{{
    {code::kDiskFull, "DISK FULL"},
    {code::kDiskNotReady, "DISK NOT READY"},
    {code::kPermissionDenied, "DISK WRITE PROTECTED"},
    {code::kOutOfPaper, "PRINTER NOT READY"},
    {code::kOutOfMemory, "OUT OF MEMORY"},
    {code::kOutOfStringSpace, "OUT OF STRING SPACE"},
}};

}  // namespace

std::string errorMessage(int errorCode) {
    for (const auto& entry : kErrorTexts) {
        if (entry.code == errorCode) return std::string(entry.text);
    }
    std::string text = "ERROR NUMBER ";
    text += signedNumber(errorCode);
    return text;
}

void handleError(Session& session, int errorCode) {
    auto& screen = session.screen;
    screen.setColor(palette::kLightGreen, palette::kBlue);
    // The dialer's message area and the prompt area of delete, find and dial.
    printAt(screen, 25, 12, std::string(63, ' '));
    printAt(screen, 23, 52, std::string(22, ' '));
    printAt(screen, 25, 20, errorMessage(errorCode) + session.state.errorSuffix);
    session.keyboard.wait();
    printAt(screen, 25, 1, std::string(65, ' '));
}

bool runWithErrorHandler(Session& session, const std::function<void()>& work,
                         const std::function<void()>& beforeReport) {
    int errorCode = 0;
    try {
        work();
        return true;
    } catch (const platform::Error& error) {
        errorCode = error.code();
    } catch (const std::bad_alloc&) {
        errorCode = code::kOutOfStringSpace;
    }
    // Reported outside the catch, so the memory of a failed allocation is back.
    if (beforeReport) beforeReport();
    handleError(session, errorCode);
    return false;
}

}  // namespace quendle::manager
