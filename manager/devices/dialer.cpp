/*
 * Lets the user choose between the two phone fields of the record buffer, then sends the dial
 * command over a serial port. The choice travels as a screen row, 20 or 21, which also tells
 * phoneAt() which field to read. chooseNumber() returns with the chosen number still highlighted,
 * and dial() puts its normal colours back after hanging up; on Esc chooseNumber() does that itself
 * and no port is opened.
 */
#include "manager/devices/dialer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "cardfile/card_record.h"
#include "manager/session/print_at.h"
#include "platform/devices/serial_port.h"
#include "platform/screen/key.h"
#include "platform/screen/palette.h"

namespace quendle::manager {

namespace {

using cardfile::Field;

constexpr int kPhone1Row = 20;
constexpr int kPhone2Row = 21;
constexpr int kPhoneColumn = 18;

// Keys by their code, extended keys by their second code: Down and P are
// both 80, Up and H both 72.
constexpr std::uint8_t kEnterCode = 13;
constexpr std::uint8_t kEscCode = 27;
constexpr std::uint8_t kDownCode = 80;
constexpr std::uint8_t kUpCode = 72;

enum class Offered { Both, OneOnly };

struct Choice {
    Offered offered = Offered::Both;
    int row = kPhone1Row;  // the highlighted number
};

// Phone 1 is offered alone when both are empty, so Enter then dials it.
Choice offeredNumbers(const cardfile::CardRecord& record) {
    Choice choice;
    // The order matters when both fields are empty: the second test then overwrites the result of
    // the first.
    if (phoneFieldIsEmpty(record.field(Field::Phone1))) choice = {Offered::OneOnly, kPhone2Row};
    if (phoneFieldIsEmpty(record.field(Field::Phone2))) choice = {Offered::OneOnly, kPhone1Row};
    return choice;
}

int otherRow(int row) {
    return row == kPhone1Row ? kPhone2Row : kPhone1Row;
}

std::string phoneAt(const cardfile::CardRecord& record, int row) {
    return std::string(record.field(row == kPhone1Row ? Field::Phone1 : Field::Phone2));
}

void writeNumber(Session& session, int row, int foreground, int background) {
    session.screen.setColor(foreground, background);
    printAt(session.screen, row, kPhoneColumn, phoneAt(session.state.record, row));
}

void showChoice(Session& session, const Choice& choice) {
    writeNumber(session, choice.row, palette::kLightBlue, palette::kGreen);
    // Rewriting the other row as well takes the highlight off the number just left.
    if (choice.offered == Offered::Both) {
        writeNumber(session, otherRow(choice.row), palette::kYellow, palette::kBlue);
    }
}

// The row of the number chosen, or none when the user left with Esc.
std::optional<int> chooseNumber(Session& session) {
    Choice choice = offeredNumbers(session.state.record);
    showChoice(session, choice);
    for (;;) {
        std::uint8_t code = session.keyboard.wait().reduced();
        if (code == kEnterCode) return choice.row;
        if (code == kEscCode) {
            writeNumber(session, choice.row, palette::kYellow, palette::kBlue);
            return std::nullopt;
        }
        if (choice.offered == Offered::OneOnly) continue;
        // With two numbers on offer, any key that is not a move picks the highlighted one, just as
        // Enter does. Down and Up have the same effect, since there are only two rows to switch
        // between.
        if (code != kDownCode && code != kUpCode) return choice.row;
        choice.row = otherRow(choice.row);
        showChoice(session, choice);
    }
}

// "1" or "2"; any other text names no port, which the port reports.
int portNumber(const std::string& comPort) {
    if (comPort == "1") return 1;
    if (comPort == "2") return 2;
    return 0;
}

// The dial mode goes between "ATD" and the number: mode "T" and 5551212 are sent as "ATDT5551212".
void dial(Session& session, int row) {
    auto& screen = session.screen;
    const auto& state = session.state;
    screen.setColor(palette::kLightGreen, palette::kBlue);
    std::string phone = phoneAt(state.record, row);
    // The port is opened before the messages are written, so a failure to open it leaves rows 23
    // and 25 as they were.
    platform::SerialPort port(portNumber(state.comPort));
    printAt(screen, 23, 52, "DIALING " + phone);
    printAt(screen, 25, 12, "PICK UP PHONE WHEN RINGING BEGINS AND PRESS SPACE BAR");
    // Each command ends with a carriage return alone.
    port.write("ATD" + state.dialMode + phone + "\r");
    // Hanging up before the handset is lifted would drop the call, so the program waits here; any
    // key ends the wait, not just the space bar.
    session.keyboard.wait();
    port.write("ATH0\r");
    port.close();
    writeNumber(session, row, palette::kYellow, palette::kBlue);
    printAt(screen, 25, 12, std::string(63, ' '));
    printAt(screen, 23, 52, std::string(22, ' '));
}

}  // namespace

// "05" gives 5 and is not empty, while "00" and two spaces give 0 and are. ".5" rounds up to 1,
// ".4" down to 0.
bool phoneFieldIsEmpty(std::string_view phone) {
    std::string_view head = phone.substr(0, 2);
    // When there are only spaces the search gives npos, which is cut to the size here because
    // remove_prefix() must not go past the end.
    head.remove_prefix(std::min(head.find_first_not_of(' '), head.size()));
    // The sign is skipped because it cannot change whether the result is 0.
    if (!head.empty() && (head.front() == '+' || head.front() == '-')) head.remove_prefix(1);
    double value = 0;
    double scale = 0;  // 0 before the decimal point, then the place of the next digit
    for (char c : head) {
        if (c >= '0' && c <= '9') {
            int digit = c - '0';
            if (scale == 0) {
                value = 10 * value + digit;
            } else {
                value += digit * scale;
                scale /= 10;
            }
        } else if (c == '.' && scale == 0) {
            scale = 0.1;
        } else {
            break;
        }
    }
    return std::lround(value) == 0;
}

Flow dialNumber(Session& session) {
    if (std::optional<int> row = chooseNumber(session)) dial(session, *row);
    return Flow::Returns;
}

}  // namespace quendle::manager
