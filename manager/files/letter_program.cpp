/*
 * Hands the card in the record buffer to an external program: one line of quoted items is built
 * from the manager state, put in a parameter file, and the program is then run through the shared
 * outside-command routine.
 */
#include "manager/files/letter_program.h"

#include <array>

#include "cardfile/card_record.h"
#include "manager/files/outside_command.h"
#include "platform/os/dos_names.h"
#include "platform/os/replacement_file.h"

namespace quendle::manager {

namespace {

struct NoteCode {
    std::size_t first;  // from 0 in the 40-character note
    std::size_t length;
};

// Characters 6 to 9, 18 to 22, 31 and 37 of the note.
constexpr std::array<NoteCode, 4> kNoteCodes{{{5, 4}, {17, 5}, {30, 1}, {36, 1}}};

std::string inQuotes(std::string_view item) {
    return "\"" + std::string(item) + "\"";
}

}  // namespace

std::string letterParameterLine(const ManagerState& state) {
    std::string_view note = state.record.field(cardfile::Field::Note);
    std::string line;
    for (const auto& code : kNoteCodes) {
        // Every item is quoted even when blank, so eight are written whatever the card holds: four
        // codes, three parameters and the telephone.
        line += inQuotes(platform::toUpperAscii(note.substr(code.first, code.length))) + ",";
    }
    line += inQuotes(state.comPort) + "," + inQuotes(state.dialMode) + "," +
            inQuotes(state.modemString) + ",";
    line += inQuotes(cardfile::trimTrailingSpaces(state.record.field(cardfile::Field::Phone1)));
    return line + "\r\n";
}

void writeLetterParameterFile(const ManagerState& state) {
    auto target = platform::resolveDosName(kLetterParameterFileName);
    platform::ReplacementFile file(platform::directoryOf(target));
    file.write(letterParameterLine(state));
    file.commit(target);
}

Flow letterProgram(Session& session) {
    writeLetterParameterFile(session.state);
    // Reached only once the file is written. runOutsideCommand takes its command line from here;
    // with no blank in it, the program gets no argument.
    session.state.shellCommand = kLetterProgram;
    runOutsideCommand(session, CommandForm::Short);
    return Flow::LoopStart;
}

}  // namespace quendle::manager
