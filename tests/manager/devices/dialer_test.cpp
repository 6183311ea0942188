// Dial number (Alt-D) against pseudo-terminal pairs standing in for the
// modems on COM1 and COM2: the exact bytes sent, the choice of numbers and
// its colours, the messages, and the failures of the port.
#include "manager/devices/dialer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "manager/main_loop.h"
#include "manager/start_up.h"
#include "platform/os/error.h"
#include "tests/manager/manager_harness.h"

namespace quendle::test {
namespace {

using cardfile::Field;
using platform::Key;
namespace keys = platform::keys;

// The tests tell the selected number from the other by these attributes alone. kOffered equals the
// attribute of a phone field that the dialer leaves out of the choice, so it shows that a number
// is not highlighted, not that it can be picked.
constexpr std::uint8_t kHighlight = platform::attributeOf(9, 2);
constexpr std::uint8_t kOffered = platform::attributeOf(14, 1);
constexpr std::uint8_t kMessage = platform::attributeOf(10, 1);

// One modem: the port opens the slave, the test reads the master. The test
// keeps a slave descriptor of its own, so the line settings stay to be read.
class PtyModem {
public:
    // The slave can be opened only after grantpt and unlockpt have succeeded on the master, hence
    // the order of the steps.
    PtyModem() {
        // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process;
        // O_NONBLOCK lets a read of an empty master return instead of hanging the test.
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
            throw std::runtime_error("no pseudo-terminal");
        }
        // ptsname returns a buffer that its next call may overwrite, and each test makes two
        // modems, so the path is copied at once.
        slavePath_ = ::ptsname(master_);
        // This descriptor also keeps the slave side open after the port has closed its own, so
        // that the master can still be read without a hang-up error.
        slave_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY);
        if (slave_ < 0) throw std::runtime_error("pseudo-terminal slave will not open");
        // A speed the port never sets, so that its set-up shows.
        termios tio = lineSettings();
        ::cfsetospeed(&tio, B9600);
        ::tcsetattr(slave_, TCSANOW, &tio);
    }
    ~PtyModem() {
        // A test may have closed the master already; closeMaster then does nothing, so no
        // descriptor is closed twice.
        closeMaster();
        ::close(slave_);
    }
    // A copy would close the same two descriptors a second time.
    PtyModem(const PtyModem&) = delete;
    PtyModem& operator=(const PtyModem&) = delete;

    const std::string& path() const { return slavePath_; }

    // What the modem receives: `expected` bytes, once they have come (or a
    // second has passed), and whatever more follows within a short while.
    std::string received(std::size_t expected) {
        // Each poll waits up to 1000 ms while bytes are missing and 20 ms once they are all there,
        // so a surplus byte ends up in the result and fails the comparison. For a dial line and a
        // hang-up, 19 + 5 = 24 bytes are expected. With 0 expected, silence costs one wait of 20
        // ms.
        std::string got;
        char buffer[256];
        for (;;) {
            pollfd readable{master_, POLLIN, 0};
            if (::poll(&readable, 1, got.size() < expected ? 1000 : 20) <= 0) return got;
            ssize_t n = ::read(master_, buffer, sizeof buffer);
            // An error or the end of the input gives back what came before it, and the caller's
            // comparison reports the difference.
            if (n <= 0) return got;
            got.append(buffer, static_cast<std::size_t>(n));
        }
    }
    std::string received(const std::string& expected) { return received(expected.size()); }

    // Whether the process has the port open, other than through the test's own descriptor.
    bool portOpen() const {
        // Each entry here is a symbolic link named by a descriptor number and pointing to what
        // that descriptor has open, so a port left open shows as a second link to the slave's
        // path.
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            if (entry.path().filename() == std::to_string(slave_)) continue;
            // The form with an error code is used because a descriptor may vanish during the
            // listing; the empty path it then gives matches nothing.
            if (std::filesystem::read_symlink(entry.path(), error) == slavePath_) return true;
        }
        return false;
    }

    // The settings belong to the terminal and not to a descriptor, so the test's own descriptor
    // reads what the port has set through another.
    termios lineSettings() const {
        termios tio{};
        ::tcgetattr(slave_, &tio);
        return tio;
    }

    // The modem goes away: writes to the port fail from now on.
    void closeMaster() {
        // The -1 left behind makes a second call harmless, which the destructor relies on.
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

// The phones are put over those of the named card; its other fields stay as namedCard fills them.
cardfile::CardRecord cardWithPhones(std::string_view phone1, std::string_view phone2) {
    cardfile::CardRecord record = namedCard("ADAMS");
    record.setField(Field::Phone1, phone1);
    record.setField(Field::Phone2, phone2);
    return record;
}

// The dial command with the 14-character phone field, trailing blanks included.
std::string dialLine(char mode, std::string_view phone) {
    // resize pads a short number and cuts a long one: "555-0101" gets 6 blanks, and the line is 3
    // + 1 + 14 + 1 = 19 bytes with its carriage return.
    std::string field(phone);
    field.resize(14, ' ');
    return std::string("ATD") + mode + field + "\r";
}

const std::string kHangUp = "ATH0\r";

// Environment variables lead the dialer to the two pseudo-terminals. A test queues keys, runs the
// program until the script ends, and then reads the modems and the screen.
class DialerTest : public ::testing::Test {
protected:
    // The variables are in place before the test body runs, so harnesses made inside a loop find
    // the same two modems as the fixture's own.
    void SetUp() override {
        ::setenv("QUENDLE_COM1", com1.path().c_str(), 1);
        ::setenv("QUENDLE_COM2", com2.path().c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("QUENDLE_COM1");
        ::unsetenv("QUENDLE_COM2");
    }

    void writeCard(const cardfile::CardRecord& record) { m.writeText("QUIL.DAT", record.bytes()); }

    // Members are destroyed in reverse order, so the modems outlive the harness that uses them.
    PtyModem com1;
    PtyModem com2;
    ManagerHarness m;
};

// One script of keys and the number it must dial. An empty `dialled` stands for a field of 14
// blanks.
struct ChoiceCase {
    const char* what;
    std::string phone1;
    std::string phone2;
    std::vector<Key> keys;  // after Alt-D, up to the number being dialled
    std::string dialled;
};

// Up and Down carry the second codes 72 and 80, which are also 'H' and 'P', and Enter is 13; so
// capital letters move the highlight and an extended key 13 dials. Up from phone 1 wraps round to
// phone 2. A phone whose first two characters read as zero, such as "(2", "00" or "0-", is not
// offered, and with one number on offer the arrow keys leave the choice as it is.
const ChoiceCase kChoiceCases[] = {
    {"Enter dials phone 1, highlighted first", "555-0101", "555-0202", {keys::kEnter}, "555-0101"},
    {"Down moves to phone 2", "555-0101", "555-0202", {keys::kDown, keys::kEnter}, "555-0202"},
    {"Up moves back", "555-0101", "555-0202", {keys::kDown, keys::kUp, keys::kEnter}, "555-0101"},
    {"capital P moves as Down does",
     "555-0101",
     "555-0202",
     {Key::character('P'), keys::kEnter},
     "555-0202"},
    {"capital H moves as Up does",
     "555-0101",
     "555-0202",
     {Key::character('H'), keys::kEnter},
     "555-0202"},
    {"any other key dials the highlighted number",
     "555-0101",
     "555-0202",
     {keys::kDown, Key::character('p')},
     "555-0202"},
    {"an extended key counts by its second code",
     "555-0101",
     "555-0202",
     {Key::extended(13)},
     "555-0101"},
    {"phone 2 alone when phone 1 opens with a parenthesis",
     "(212) 555-12",
     "555-0202",
     {keys::kUp, Key::character('x'), keys::kEnter},
     "555-0202"},
    {"phone 1 alone when phone 2 reads as zero",
     "555-0101",
     "00-123",
     {keys::kDown, Key::character('x'), keys::kEnter},
     "555-0101"},
    {"phone 1 alone, empty, when both are empty", "", "0-55", {keys::kDown, keys::kEnter}, ""},
    {"punctuation and trailing spaces go as stored",
     "1 (800) 55-5",
     "",
     {keys::kEnter},
     "1 (800) 55-5"},
};

TEST_F(DialerTest, SendsTheDialLineOfTheChosenNumberThenHangsUpAfterAKey) {
    for (const auto& c : kChoiceCases) {
        SCOPED_TRACE(c.what);
        // A harness for each case gives it its own card file, screen and keys. The modems are
        // shared, but received() drains them, so no bytes pass from one case into the next.
        ManagerHarness run;
        run.writeText("QUIL.DAT", cardWithPhones(c.phone1, c.phone2).bytes());
        run.press({Key::alt('D')});
        for (Key key : c.keys) run.keys.push(key);
        // The key that ends the call; without it the script would stop before the hang-up is sent.
        run.press({Key::character(' ')});
        EXPECT_FALSE(run.start());
        std::string expected = dialLine('P', c.dialled) + kHangUp;
        EXPECT_EQ(com1.received(expected), expected);
        // The second modem must stay silent; it is given 20 ms to show otherwise.
        EXPECT_EQ(com2.received(0), "");
        // No key is left over, so the dialer did not stop early with part of the script unread.
        EXPECT_EQ(run.keys.pending(), 0u);
    }
}

struct PortCase {
    std::string port;
    std::string mode;
};

TEST_F(DialerTest, ThePortAndModeParametersChooseTheDeviceAndTheDialLetter) {
    // Every pairing of port and mode, so that neither parameter can pass by following the other.
    for (const auto& c :
         {PortCase{"1", "P"}, PortCase{"1", "T"}, PortCase{"2", "P"}, PortCase{"2", "T"}}) {
        SCOPED_TRACE("COM" + c.port + " " + c.mode);
        ManagerHarness run;
        run.writeText("QUIL.DAT", cardWithPhones("555-0101", "555-0202").bytes());
        // The four values are the port, the dial mode, the default card file and the modem string,
        // in that order.
        run.writeText("QUIL.PRM",
                      "\"" + c.port + "\",\"" + c.mode + "\",\"QUIL.DAT\",\"ATV1\"\r\n");
        run.press({Key::alt('D'), keys::kEnter, Key::character(' ')});
        run.start();
        PtyModem& used = c.port == "1" ? com1 : com2;
        PtyModem& other = c.port == "1" ? com2 : com1;
        // The mode goes into the line as its fourth character: ATDP or ATDT.
        std::string expected = dialLine(c.mode[0], "555-0101") + kHangUp;
        EXPECT_EQ(used.received(expected), expected);
        EXPECT_EQ(other.received(0), "");
    }
}

TEST_F(DialerTest, SetsTheLineTo1200Baud8N1WithoutFlowControl) {
    writeCard(cardWithPhones("555-0101", "555-0202"));
    m.press({Key::alt('D'), keys::kEnter, Key::character(' ')});
    m.start();
    termios tio = com1.lineSettings();
    EXPECT_EQ(::cfgetospeed(&tio), B1200);
    // The character size is a field of several bits, so it is masked out and compared whole
    // instead of being tested as a flag.
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    // No parity, no second stop bit and no RTS/CTS handshake.
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    // With CLOCAL set the modem control lines are ignored, so the port does not depend on a
    // carrier.
    EXPECT_NE(tio.c_cflag & CLOCAL, 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);  // the carriage return goes out alone
    EXPECT_FALSE(com1.portOpen());
}

TEST_F(DialerTest, HighlightsTheSelectedNumberAndShowsTheOtherOne) {
    writeCard(cardWithPhones("555-0101", "555-0202"));
    m.press({Key::alt('D'), keys::kDown});
    EXPECT_FALSE(m.start());  // the script ends while the dialer waits
    EXPECT_EQ(m.text(21, 18, 14), "555-0202      ");
    // The field covers columns 18 to 31. Testing both ends shows that the trailing blanks are
    // highlighted along with the digits.
    EXPECT_EQ(m.cell(21, 18).attr, kHighlight);
    EXPECT_EQ(m.cell(21, 31).attr, kHighlight);
    EXPECT_EQ(m.cell(20, 18).attr, kOffered);
    // Moving the highlight sends nothing; bytes go out once a number is chosen.
    EXPECT_EQ(com1.received(0), "");
}

TEST_F(DialerTest, OffersASingleNumberAloneAndLeavesTheOtherAsItWas) {
    // "(0" does not read as a number above zero, so phone 2 counts as empty although the field
    // holds text.
    writeCard(cardWithPhones("555-0101", "(0)"));
    m.press({Key::alt('D')});
    m.start();
    EXPECT_EQ(m.cell(20, 18).attr, kHighlight);
    EXPECT_EQ(m.text(21, 18, 3), "(0)");
    EXPECT_EQ(m.cell(21, 18).attr, platform::attributeOf(14, 1));  // as the card shows it
}

TEST_F(DialerTest, WhileTheCallRingsTheMessagesShowAndTheHangUpWaitsForTheKey) {
    writeCard(cardWithPhones("555-0101", "555-0202"));
    m.press({Key::alt('D'), keys::kEnter});
    EXPECT_FALSE(m.start());  // the script ends at the key that hangs up
    // The 22 columns are "DIALING " with its 8 characters and the phone field with its 14.
    EXPECT_EQ(m.text(23, 52, 22), "DIALING 555-0101      ");
    EXPECT_EQ(m.cell(23, 52).attr, kMessage);
    EXPECT_EQ(m.text(25, 12, 53), "PICK UP PHONE WHEN RINGING BEGINS AND PRESS SPACE BAR");
    EXPECT_EQ(m.cell(25, 12).attr, kMessage);
    // received() would also pick up bytes that follow the dial line, so equality here shows that
    // no hang-up has gone out yet.
    EXPECT_EQ(com1.received(dialLine('P', "555-0101")), dialLine('P', "555-0101"));
    // The dialer was left half-way, and the port is closed all the same.
    EXPECT_FALSE(com1.portOpen());
}

TEST_F(DialerTest, AfterTheHangUpTheMessagesAreClearedAndTheHighlightRemoved) {
    writeCard(cardWithPhones("555-0101", "555-0202"));
    // The 'q' shows that the hang-up does not insist on the space bar named in the message.
    m.press({Key::alt('D'), keys::kDown, keys::kEnter, Key::character('q')});
    m.start();
    EXPECT_EQ(m.text(23, 52, 22), std::string(22, ' '));
    // The blanks are checked over 63 columns, ten more than the message takes, so a remnant to its
    // right would show too.
    EXPECT_EQ(m.text(25, 12, 63), std::string(63, ' '));
    EXPECT_EQ(m.cell(21, 18).attr, kOffered);
    EXPECT_EQ(m.cell(20, 18).attr, kOffered);
    // Taking the highlight away changes the colour and leaves the digits on the card.
    EXPECT_EQ(m.text(21, 18, 8), "555-0202");
}

TEST_F(DialerTest, EscLeavesWithoutOpeningThePort) {
    // Two cards are needed, so that the Down key later on has a card to move to.
    m.writeText("QUIL.DAT", std::string(cardWithPhones("555-0101", "555-0202").bytes()) +
                                std::string(namedCard("BAKER").bytes()));
    m.press({Key::alt('D'), keys::kDown, keys::kEsc});
    m.start();
    EXPECT_EQ(com1.received(0), "");
    termios tio = com1.lineSettings();
    // The speed is still the one that PtyModem's constructor gave the line.
    EXPECT_EQ(::cfgetospeed(&tio), B9600);  // never set up
    EXPECT_EQ(m.cell(21, 18).attr, kOffered);
    EXPECT_EQ(m.cell(20, 18).attr, kOffered);
    // Row 25, column 20 is where error reports begin; blanks there mean that none was made.
    EXPECT_EQ(m.text(25, 20, 10), std::string(10, ' '));

    // The next key goes to the main command loop again.
    m.press({keys::kDown});
    m.resume();
    // Inside the dialer, Down would have moved the highlight; a change of card shows that the
    // dialer has been left.
    EXPECT_EQ(m.state().currentCard, 2);
    EXPECT_EQ(com1.received(0), "");
}

TEST_F(DialerTest, EscWithAPortThatDoesNotExistReportsNothing) {
    ::setenv("QUENDLE_COM1", (m.dir / "no-such-port").c_str(), 1);
    writeCard(cardWithPhones("555-0101", "555-0202"));
    // The port is opened after the choice, so Esc leaves before a missing device can be noticed.
    m.press({Key::alt('D'), keys::kEsc});
    m.start();
    // Thirteen columns are the length of "ERROR NUMBER ", the start of a numbered report.
    EXPECT_EQ(m.text(25, 20, 13), std::string(13, ' '));
}

struct FailureCase {
    const char* what;
    std::string port;
    std::string message;
};

TEST_F(DialerTest, APortThatCannotBeOpenedIsReportedAndNothingIsSent) {
    // Both ways of having no usable port give the same error number.
    const FailureCase cases[] = {
        {"a missing device", "1", "ERROR NUMBER  68  - PRESS ANY KEY"},
        {"a port number other than 1 or 2", "3", "ERROR NUMBER  68  - PRESS ANY KEY"},
    };
    ::setenv("QUENDLE_COM1", "/nonexistent/ttyS0", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ManagerHarness run;
        run.writeText("QUIL.DAT", cardWithPhones("555-0101", "555-0202").bytes());
        run.writeText("QUIL.PRM", "\"" + c.port + "\",\"T\",\"QUIL.DAT\",\"ATV1\"\r\n");
        run.press({Key::alt('D'), keys::kEnter});
        EXPECT_FALSE(run.start());  // the script ends at the error handler's key
        EXPECT_EQ(run.text(25, 20, static_cast<int>(c.message.size())), c.message);
        // A failure on one port must not send the call out through the other.
        EXPECT_EQ(com2.received(0), "");
    }
}

// A scripted keyboard that runs a step of the test when the program asks for
// its `at`-th key (counting from 1), before the key is handed over.
class KeyboardWithStep : public platform::ScriptedKeyboard {
public:
    // `at` counts the calls of read() and not the keys queued, so a request that yields no key
    // would count too.
    KeyboardWithStep(std::size_t at, std::function<void()> step)
        : at_(at), step_(std::move(step)) {}

protected:
    std::optional<Key> read(std::optional<std::chrono::milliseconds> limit) override {
        // The count goes up before the comparison, which makes the first request number 1. The
        // step runs once, since the count does not come back to `at`.
        if (++requests_ == at_) step_();
        return ScriptedKeyboard::read(limit);
    }

private:
    std::size_t at_;
    std::function<void()> step_;
    std::size_t requests_ = 0;
};

TEST_F(DialerTest, AModemThatGoesAwayBeforeTheHangUpIsAnErrorAndThePortIsClosed) {
    writeCard(cardWithPhones("555-0101", "555-0202"));
    std::string sent;
    // Key requests: Alt-D, Enter (the choice), then the key that hangs up.
    KeyboardWithStep keyboard(3, [&] {
        // The dial line has to be read before the master is closed; afterwards there is nothing
        // left to read it from.
        sent = com1.received(dialLine('P', "555-0101"));
        com1.closeMaster();
    });
    for (Key key : {Key::alt('D'), keys::kEnter, Key::character(' ')}) keyboard.push(key);
    // The session is built by hand because the harness's own would read from m.keys. It shares the
    // harness's screen, so m.text() still shows what happened.
    manager::Session session(m.screen, keyboard, m.clock);
    // The three keys are used up by then, so the error handler's request for a fourth ends the
    // script.
    EXPECT_THROW(
        {
            manager::startUp(session);
            manager::runMainLoop(session);
        },
        platform::ScriptEnded);
    EXPECT_EQ(sent, dialLine('P', "555-0101"));
    EXPECT_EQ(m.text(25, 20, 33), "ERROR NUMBER  57  - PRESS ANY KEY");
    // The failed write and the exception that ended the run have both passed through the dialer,
    // and the port is closed nevertheless.
    EXPECT_FALSE(com1.portOpen());
}

struct EmptyCase {
    const char* phone;
    bool empty;
};

// A field is empty when its first two characters, read as a number and rounded, give zero: ".6"
// becomes 1 and counts as a number, while ".4" becomes 0. "0.9" is empty because just "0." is
// read. Text that is not a number reads as zero, and a sign is accepted, so "-5" is not empty.
TEST(PhoneFieldIsEmpty, ReadsTheFirstTwoCharactersAsANumber) {
    const EmptyCase cases[] = {
        {"555-0101", false}, {" 5-0101", false}, {"1(800)", false},   {"-5", false},
        {"+9", false},       {".6", false},      {"(212) 555", true}, {"00-555", true},
        {"0-555", true},     {" 0", true},       {"  555", true},     {"", true},
        {"A1", true},        {".4", true},       {"-.", true},        {"0.9", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(manager::phoneFieldIsEmpty(c.phone), c.empty) << '"' << c.phone << '"';
    }
}

}  // namespace
}  // namespace quendle::test
