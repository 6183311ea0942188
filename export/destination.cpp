/*
 * Turns a destination name into the output object that serves it, device names first and
 * everything else as a disk file. Opening a disk file empties it, so namesFile() has to be asked
 * before openDestination().
 */
#include "export/destination.h"

#include "platform/os/dos_names.h"

namespace quendle::exporter {

using platform::DosDevice;

bool namesFile(std::string_view name, const struct stat& source) {
    if (platform::dosDeviceOf(name) != DosDevice::None) return false;
    struct stat target {};
    // stat() follows symbolic links, so a link to the source counts as the source; a name that
    // does not exist yet gives false.
    return ::stat(platform::resolveDosName(name).c_str(), &target) == 0 &&
           target.st_dev == source.st_dev && target.st_ino == source.st_ino;
}

std::unique_ptr<Output> openDestination(std::string_view name, Console& console) {
    switch (platform::dosDeviceOf(name)) {
        case DosDevice::Con:
            return std::make_unique<ConsoleOutput>(console);
        case DosDevice::Lpt1:
        case DosDevice::Prn:
            return std::make_unique<PrinterOutput>();
        case DosDevice::Com1:
            return std::make_unique<SerialOutput>(1);
        case DosDevice::Com2:
            return std::make_unique<SerialOutput>(2);
        case DosDevice::Nul:
            return std::make_unique<NullOutput>();
        case DosDevice::None:
            break;
    }
    return std::make_unique<DiskFileOutput>(platform::resolveDosName(name));
}

}  // namespace quendle::exporter
