#include "manager/error_handler.h"

#include <array>
#include <new>
#include <string_view>

#include "cardfile/card_file.h"
#include "manager/session/print_at.h"
#include "manager/session/signed_number.h"
#include "platform/os/error.h"
#include "platform/screen/palette.h"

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

// A change on the disk whose reading back failed: the user is told it is
// stored, so it is not typed again, and that the screen may not show it.
constexpr std::string_view kStoredButNotShown = "STORED; DISPLAY MAY BE STALE";

void report(Session& session, const std::string& message) {
    auto& screen = session.screen;
    screen.setColor(palette::kLightGreen, palette::kBlue);
    // The dialer's message area and the prompt area of delete, find and dial.
    printAt(screen, 25, 12, std::string(63, ' '));
    printAt(screen, 23, 52, std::string(22, ' '));
    printAt(screen, 25, 20, message + session.state.errorSuffix);
    session.keyboard.wait();
    printAt(screen, 25, 1, std::string(65, ' '));
}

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
    report(session, errorMessage(errorCode));
}

bool runWithErrorHandler(Session& session, const std::function<void()>& work,
                         const std::function<void()>& beforeReport) {
    int errorCode = 0;
    bool stored = false;
    try {
        work();
        return true;
    } catch (const cardfile::StoredButNotReadBack&) {
        stored = true;
    } catch (const platform::Error& error) {
        errorCode = error.code();
    } catch (const std::bad_alloc&) {
        errorCode = code::kOutOfStringSpace;
    }
    // Reported outside the catch, so the memory of a failed allocation is back.
    if (beforeReport) beforeReport();
    if (stored) {
        report(session, std::string(kStoredButNotShown));
    } else {
        handleError(session, errorCode);
    }
    return false;
}

}  // namespace quendle::manager
