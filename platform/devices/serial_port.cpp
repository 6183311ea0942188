#include "platform/devices/serial_port.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/os/bounded_write.h"
#include "platform/os/error.h"

namespace quendle::platform {

namespace fs = std::filesystem;

namespace {

struct PortDevice {
    const char* variable;
    const char* fallback;
};

constexpr PortDevice kPorts[] = {{"QUENDLE_COM1", "/dev/ttyS0"}, {"QUENDLE_COM2", "/dev/ttyS1"}};

Error portError(int errorCode, const std::string& name, int err) {
    return Error(errorCode, name + ": " + std::strerror(err), err);
}

// A port that cannot be opened is not there for the card manager, whatever
// the reason, unless the process has run out of descriptors.
int openErrorCode(int err) {
    return err == EMFILE || err == ENFILE ? codeForErrno(err) : code::kDeviceUnavailable;
}

// A pseudo-terminal or a port without modem lines refuses TIOCMBIS/TIOCMBIC.
bool lacksModemLines(int err) {
    return err == ENOTTY || err == EINVAL;
}

void setModemLine(int fd, unsigned long request, int line, const std::string& name) {
    if (::ioctl(fd, request, &line) != 0 && !lacksModemLines(errno)) {
        throw portError(code::kDeviceIoError, name, errno);
    }
}

void setUpLine(int fd, const std::string& name) {
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        // Not a terminal device at all: no serial line to talk to.
        int errorCode = errno == ENOTTY ? code::kDeviceUnavailable : code::kDeviceIoError;
        throw portError(errorCode, name, errno);
    }
    ::cfmakeraw(&tio);  // 8 data bits, no parity, raw output, no XON/XOFF on output
    tio.c_iflag &= ~(IXOFF | IXANY);
    tio.c_cflag &= ~(CSTOPB | CRTSCTS);
    tio.c_cflag |= CLOCAL | CREAD;
    if (::cfsetispeed(&tio, B1200) != 0 || ::cfsetospeed(&tio, B1200) != 0 ||
        ::tcsetattr(fd, TCSANOW, &tio) != 0) {
        throw portError(code::kDeviceIoError, name, errno);
    }
    setModemLine(fd, TIOCMBIS, TIOCM_DTR, name);
    setModemLine(fd, TIOCMBIC, TIOCM_RTS, name);
}

}  // namespace

fs::path serialPortPath(int number) {
    if (number < 1 || number > static_cast<int>(std::size(kPorts))) return {};
    const PortDevice& port = kPorts[number - 1];
    const char* value = std::getenv(port.variable);
    return value != nullptr && *value != '\0' ? value : port.fallback;
}

SerialPort::SerialPort(int number, std::chrono::milliseconds stallLimit) : stallLimit_(stallLimit) {
    fs::path path = serialPortPath(number);
    name_ = "COM" + std::to_string(number) + " " + path.string();
    if (path.empty()) throw Error(code::kDeviceUnavailable, name_ + ": no such port");
    // O_NONBLOCK: the open must not wait for carrier, and writes wait in
    // poll() so that a port that takes nothing ends in a time-out.
    fd_ = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) throw portError(openErrorCode(errno), name_, errno);
    try {
        setUpLine(fd_, name_);
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

SerialPort::~SerialPort() {
    if (fd_ >= 0) ::close(fd_);
}

void SerialPort::write(std::string_view bytes) {
    if (fd_ < 0) throw Error(code::kBadFileNumber, name_ + ": port is closed");
    int err = writeWhileTaken(fd_, bytes, stallLimit_);
    if (err == ETIMEDOUT) throw portError(code::kDeviceTimeout, name_, err);
    if (err != 0) throw portError(code::kDeviceIoError, name_, err);
}

void SerialPort::close() {
    int fd = fd_;
    fd_ = -1;
    if (fd >= 0 && ::close(fd) != 0) throw portError(code::kDeviceIoError, name_, errno);
}

}  // namespace quendle::platform
