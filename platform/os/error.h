// The one run-time error type: an error code in the card manager's numbering.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace quendle::platform {

namespace code {
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kOutOfStringSpace = 14;
inline constexpr int kDeviceTimeout = 24;
inline constexpr int kDeviceFault = 25;
inline constexpr int kOutOfPaper = 27;
inline constexpr int kBadFileNumber = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kBadFileMode = 54;
inline constexpr int kFileAlreadyOpen = 55;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kFileAlreadyExists = 58;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadRecordNumber = 63;
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kCommBufferOverflow = 69;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kDiskMediaError = 72;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;
}  // namespace code

class Error : public std::runtime_error {
public:
    Error(int errorCode, const std::string& what, int sysErrno = 0)
        : std::runtime_error(what), code_(errorCode), errno_(sysErrno) {}

    int code() const { return code_; }
    // The errno behind the failure, 0 when it did not come from the system.
    int sysErrno() const { return errno_; }

private:
    int code_;
    int errno_;
};

// The error code for a failed file or device operation.
int codeForErrno(int err);

// An Error for errno `err`, described as `context` and the system's text.
Error errorFromErrno(int err, std::string_view context);

// Throws errorFromErrno(errno, context).
[[noreturn]] void throwErrno(std::string_view context);

}  // namespace quendle::platform
