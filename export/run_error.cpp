/*
 * Maps system error codes and device codes to the run-time error numbers, and formats the report
 * line. Opening, creating and reading share one table and differ in the cases they test before it
 * and in the number they fall back to. Writing and devices have their own, shorter mappings.
 */
#include "export/run_error.h"

#include <cerrno>
#include <cstdio>

#include "platform/os/error.h"

namespace quendle::exporter {

namespace {

// The errors that opening, reading and writing have in common; 0 for others.
int commonErrorNumber(int err) {
    // 0 works as "not in the table" because no run-time error number used here is 0; orElse then
    // puts in the caller's fallback. EIO, for example, becomes 100 on a read but 5 on an open.
    switch (err) {
        case ENOTDIR:
        case ELOOP:
        case ENAMETOOLONG:
            return run_error::kPathNotFound;
        case EMFILE:
        case ENFILE:
            return run_error::kTooManyFiles;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
            return run_error::kAccessDenied;
        default:
            return 0;
    }
}

int orElse(int number, int fallback) {
    return number != 0 ? number : fallback;
}

}  // namespace

int openErrorNumber(int err, bool parentMissing) {
    // ENOENT alone does not tell a missing file from a missing directory, so the caller looks at
    // the parent: 3 when it is missing, else 2.
    if (err == ENOENT) return parentMissing ? run_error::kPathNotFound : run_error::kFileNotFound;
    return orElse(commonErrorNumber(err), run_error::kAccessDenied);
}

int createErrorNumber(int err) {
    // Creating fails with ENOENT only when the directory is missing.
    if (err == ENOENT) return run_error::kPathNotFound;
    // A full disk or used-up quota can already show when the file is created, and is reported as
    // 101 like a failed write.
    if (err == ENOSPC || err == EDQUOT) return run_error::kDiskWrite;
    return orElse(commonErrorNumber(err), run_error::kAccessDenied);
}

int readErrorNumber(int err) {
    return orElse(commonErrorNumber(err), run_error::kDiskRead);
}

int writeErrorNumber(int err) {
    if (err == EACCES || err == EPERM) return run_error::kAccessDenied;
    return run_error::kDiskWrite;
}

std::string runtimeErrorReport(int number, const Progress& where) {
    char text[64];
    // Error 101 while writing record 18 gives "Runtime error 101 at 0006:0012.". The widest
    // values, 16 hexadecimal digits for the record included, fit in the 64 bytes.
    std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04llX.", number,
                  static_cast<unsigned>(where.step), static_cast<unsigned long long>(where.record));
    return text;
}

int deviceErrorNumber(int errorCode) {
    switch (errorCode) {
        case platform::code::kDeviceTimeout:
        case platform::code::kDeviceUnavailable:
            return run_error::kDeviceNotReady;
        case platform::code::kOutOfPaper:
            return 159;
        default:
            return run_error::kWriteFault;
    }
}

}  // namespace quendle::exporter
