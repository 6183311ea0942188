#include "manager/devices/parameters_form.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "manager/editing/line_editor.h"
#include "manager/session/parameter_file.h"
#include "manager/session/print_at.h"
#include "platform/os/dos_names.h"
#include "platform/screen/palette.h"

namespace quendle::manager {

namespace {

constexpr int kFormRow = 25;
constexpr char kBar = '\xB3';
constexpr char kBlankCell = '\xFF';  // a blank cell in the text-mode character set

enum class Accepts {
    PortNumber,  // "1" or "2"
    DialMode,    // "P" or "T", typed in either case
    AnyText,     // stored in upper case
};

struct FormField {
    std::string_view label;  // written after a bar
    int labelColumn;         // of the bar
    int valueColumn;
    std::string ManagerState::*value;
    Accepts accepts;
};

constexpr std::array<FormField, 4> kFormFields{{
    {"COM PORT <1-2> ", 1, 17, &ManagerState::comPort, Accepts::PortNumber},
    {"DIAL <P/T> ", 18, 30, &ManagerState::dialMode, Accepts::DialMode},
    // The bar of the next label covers the last dash.
    {"DEF.FILE  ------------", 31, 41, &ManagerState::defaultFile, Accepts::AnyText},
    {"MODEM$ -------------------", 53, 61, &ManagerState::modemString, Accepts::AnyText},
}};
constexpr int kLastBarColumn = 80;

void drawForm(platform::TextScreen& screen) {
    screen.setColor(palette::kBlue, palette::kGreen);
    printAt(screen, kFormRow, 1, std::string(platform::kColumns, kBlankCell));
    for (const auto& field : kFormFields) {
        printAt(screen, kFormRow, field.labelColumn, kBar + std::string(field.label));
    }
    printAt(screen, kFormRow, kLastBarColumn, std::string(1, kBar));
}

// The value the field takes for the line typed, or none when the field is
// to be asked for again. An empty line keeps the value.
std::optional<std::string> acceptedValue(Accepts accepts, std::string typed,
                                         const std::string& current) {
    if (accepts != Accepts::PortNumber) typed = platform::toUpperAscii(typed);
    if (typed.empty()) return current;
    switch (accepts) {
        case Accepts::PortNumber:
            if (typed == "1" || typed == "2") return typed;
            return std::nullopt;
        case Accepts::DialMode:
            // The mode in force, whatever the file gave, is accepted as it stands.
            if (typed == "P" || typed == "T" || typed == current) return typed;
            return std::nullopt;
        case Accepts::AnyText:
            return typed;
    }
    return std::nullopt;
}

void editField(Session& session, const FormField& field) {
    auto& screen = session.screen;
    std::string& value = session.state.*field.value;
    for (;;) {
        screen.setColor(palette::kWhite, palette::kGreen);
        printAt(screen, kFormRow, field.valueColumn, value);
        screen.setColor(palette::kBlack, palette::kGreen);
        screen.locate(kFormRow, field.valueColumn);
        screen.setCursorVisible(true);
        screen.setCursorShape(7, 7);  // an underline
        // Typed over the value shown.
        std::string typed = readLine(screen, session.keyboard);
        if (std::optional<std::string> accepted = acceptedValue(field.accepts, typed, value)) {
            value = *accepted;
            return;
        }
    }
}

// The status line fills its part of the row again at the next idle poll.
void closeForm(platform::TextScreen& screen) {
    screen.setCursorVisible(false);
    screen.setColor(palette::kBlue, palette::kBlue);
    printAt(screen, kFormRow, 1, std::string(platform::kColumns, ' '));
}

}  // namespace

Flow editOperatingParameters(Session& session) {
    drawForm(session.screen);
    for (const auto& field : kFormFields) editField(session, field);
    // A failure to write leaves the form on the row, and the cursor as it
    // stood, under the error report.
    writeParameterFile(session.state);
    closeForm(session.screen);
    return Flow::Returns;
}

}  // namespace quendle::manager
