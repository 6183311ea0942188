/*
 * Runs the serial port against a pseudo-terminal and checks which path a port number gives, which
 * bytes and line settings reach the line, and how failures are reported. The fixture makes a new
 * pair for each test and clears both port variables before and after it, so a test names its
 * device in the environment before it makes a SerialPort. Bytes written through the port are read
 * from the master, while the settings are read through the fixture's own slave descriptor.
 * Failures are expected as an Error carrying a code and, where a system call failed, its errno.
 */
#include "platform/devices/serial_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/os/error.h"
#include "tests/support/temp_dir.h"

namespace quendle::platform {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::writeFile;

// A pseudo-terminal pair standing in for the modem: the port opens the slave,
// the test reads the master. The test keeps a slave descriptor of its own to
// look at the line settings.
class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("QUENDLE_COM1");
        ::unsetenv("QUENDLE_COM2");
        // O_NOCTTY keeps the pair from becoming the test's controlling terminal, and O_NONBLOCK
        // keeps a read of the master from hanging when nothing is there.
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(master_, 0);
        ASSERT_EQ(::grantpt(master_), 0);
        // The slave cannot be opened until it is unlocked, so this has to come before the open
        // below.
        ASSERT_EQ(::unlockpt(master_), 0);
        slavePath_ = ::ptsname(master_);
        slave_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave_, 0);
    }
    void TearDown() override {
        // Either descriptor can still be -1 here, when SetUp stopped early or a test closed the
        // master itself.
        if (master_ >= 0) ::close(master_);
        if (slave_ >= 0) ::close(slave_);
        ::unsetenv("QUENDLE_COM1");
        ::unsetenv("QUENDLE_COM2");
    }

    // Everything the modem receives within a short limit, once `expected`
    // bytes have come or the limit has passed.
    std::string modemReceives(std::size_t expected) {
        std::string got;
        char buffer[256];
        while (got.size() < expected) {
            // The 1000 ms start anew for each piece. When they run out, what has come so far is
            // returned, and the caller's comparison shows what is missing.
            pollfd readable{master_, POLLIN, 0};
            if (::poll(&readable, 1, 1000) <= 0) break;
            // A read takes up to 256 bytes whatever was expected, so surplus bytes that have
            // arrived end up in the result and fail the comparison too.
            ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }

    // Settings belong to the terminal and not to a descriptor, so what the port sets through its
    // own descriptor shows through this one.
    termios lineSettings() const {
        termios tio{};
        EXPECT_EQ(::tcgetattr(slave_, &tio), 0);
        return tio;
    }

    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

TEST_F(SerialPortTest, PortPathsComeFromTheEnvironmentWithDevicesAsDefault) {
    EXPECT_EQ(serialPortPath(1), "/dev/ttyS0");
    EXPECT_EQ(serialPortPath(2), "/dev/ttyS1");
    ::setenv("QUENDLE_COM1", "", 1);
    // An empty variable counts as an unset one.
    EXPECT_EQ(serialPortPath(1), "/dev/ttyS0");
    ::setenv("QUENDLE_COM1", "/dev/modem1", 1);
    ::setenv("QUENDLE_COM2", "/dev/modem2", 1);
    EXPECT_EQ(serialPortPath(1), "/dev/modem1");
    EXPECT_EQ(serialPortPath(2), "/dev/modem2");
    // There is no third port: its path is empty even while both variables are set.
    EXPECT_EQ(serialPortPath(3), "");
}

TEST_F(SerialPortTest, TheModemReceivesExactlyTheBytesSentOnEitherPort) {
    const std::string dial = "ATDT555-1234   \r";
    const std::string raw = "A\nB\r\xff\x11\x13";  // no CR added, no byte taken as flow control
    const std::string hangUp = "ATH0\r";
    // The other port's variable names a path that does not exist, so a port that looked at the
    // wrong variable could not open.
    for (int number : {1, 2}) {
        ::setenv(number == 1 ? "QUENDLE_COM1" : "QUENDLE_COM2", slavePath_.c_str(), 1);
        ::setenv(number == 1 ? "QUENDLE_COM2" : "QUENDLE_COM1", "/nonexistent/port", 1);
        SerialPort port(number);
        port.write(dial);
        port.write(raw);
        port.write(hangUp);
        // The three writes must arrive as one stream of 16 + 7 + 5 = 28 bytes with nothing between
        // them.
        EXPECT_EQ(modemReceives(dial.size() + raw.size() + hangUp.size()), dial + raw + hangUp)
            << "COM" << number;
        EXPECT_NO_THROW(port.close());
    }
}

TEST_F(SerialPortTest, TheLineIs1200Baud8N1WithoutFlowControlOrCarrier) {
    // Start from a line set up quite differently, so every setting must be made.
    termios wrong = lineSettings();
    ::cfsetispeed(&wrong, B9600);
    ::cfsetospeed(&wrong, B9600);
    // CSIZE is a field of several bits, so it is cleared before CS7 goes in; CS7 merely added to
    // CS8 would leave CS8.
    wrong.c_cflag = (wrong.c_cflag & ~(CSIZE | CLOCAL)) | CS7 | PARENB | CSTOPB | CRTSCTS;
    wrong.c_iflag |= IXON | IXOFF;
    wrong.c_oflag |= OPOST | ONLCR;
    ASSERT_EQ(::tcsetattr(slave_, TCSANOW, &wrong), 0);

    ::setenv("QUENDLE_COM1", slavePath_.c_str(), 1);
    SerialPort port(1);
    termios tio = lineSettings();
    EXPECT_EQ(::cfgetospeed(&tio), B1200);
    EXPECT_EQ(::cfgetispeed(&tio), B1200);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_NE(tio.c_cflag & CLOCAL, 0u);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), 0u);
    // With OPOST off no output processing takes place, so ONLCR needs no check of its own.
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
}

TEST_F(SerialPortTest, APortThatCannotBeOpenedIsDeviceUnavailable) {
    TempDir dir;
    writeFile(dir / "plain", "");
    struct Case {
        const char* what;
        std::optional<std::string> path;  // none: port 3
        int sysErrno;
    };
    // The plain file can be opened but is no terminal, hence ENOTTY. Port 3 has no path to try, so
    // no system call fails and the errno is 0.
    const Case cases[] = {
        {"missing device", (dir / "ttyS9").string(), ENOENT},
        {"plain file", (dir / "plain").string(), ENOTTY},
        {"directory", dir.path().string(), EISDIR},
        {"no such port", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        if (c.path) ::setenv("QUENDLE_COM1", c.path->c_str(), 1);
        try {
            SerialPort port(c.path ? 1 : 3);
            ADD_FAILURE() << c.what << " opened";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), code::kDeviceUnavailable) << c.what;
            EXPECT_EQ(e.sysErrno(), c.sysErrno) << c.what;
        }
    }
}

TEST_F(SerialPortTest, AWriteToAVanishedModemIsADeviceError) {
    ::setenv("QUENDLE_COM1", slavePath_.c_str(), 1);
    SerialPort port(1);
    ::close(master_);
    // Keeps TearDown from closing the same number a second time.
    master_ = -1;
    try {
        port.write("ATH0\r");
        ADD_FAILURE() << "write succeeded";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), code::kDeviceIoError);
        // A slave whose master is closed answers a write with EIO.
        EXPECT_EQ(e.sysErrno(), EIO);
    }
}

TEST_F(SerialPortTest, AModemThatTakesNothingEndsInATimeOut) {
    ::setenv("QUENDLE_COM1", slavePath_.c_str(), 1);
    SerialPort port(1, std::chrono::milliseconds(50));
    // Far more than the pseudo-terminal buffers while nobody reads the master.
    const std::string flood(4 << 20, 'A');
    try {
        port.write(flood);
        ADD_FAILURE() << "write succeeded";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), code::kDeviceTimeout);
    }
}

}  // namespace
}  // namespace quendle::platform
