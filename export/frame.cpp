#include "export/frame.h"

#include <signal.h>
#include <unistd.h>

#include <optional>
#include <system_error>

#include "cardfile/card_file_lock.h"
#include "export/console_input.h"
#include "export/destination.h"
#include "export/frame_screens.h"
#include "export/run_error.h"
#include "export/source.h"
#include "platform/os/user_notes.h"

namespace quendle::exporter {

namespace {

constexpr std::size_t kNameLimit = 50;
constexpr int kSameFileStatus = run_error::kAccessDenied;

std::string cutName(const char* argument) {
    std::string name(argument);
    if (name.size() > kNameLimit) name.resize(kNameLimit);
    return name;
}

bool acceptsArguments(Form form, int count) {
    return form == Form::Converter ? count >= 1 : count == 1;
}

// Reader failures as the run-time error of a failed read.
template <typename Read>
auto reading(Read read) {
    try {
        return read();
    } catch (const std::system_error& e) {
        throw RunError(readErrorNumber(e.code().value()), e.what());
    }
}

std::size_t lengthRead(const cardfile::WorkingRecord& record) {
    std::size_t length = 0;
    for (const std::string& field : record) length += field.size();
    return length;
}

void trimFields(cardfile::WorkingRecord& record) {
    for (std::string& field : record) field.resize(cardfile::trimTrailingSpaces(field).size());
}

// One run of a program, with what a failure report needs.
class Run {
public:
    Run(const Program& program, Console& screen) : program_(program), screen_(screen) {}

    int execute(int argc, char** argv);
    int fail(const RunError& error);

private:
    int convertOrPrint(Job& job, Source& source);
    // The console pause; an exit status when the run ends there.
    std::optional<int> pause();

    const Program& program_;
    Console& screen_;
    Progress progress_;
    std::unique_ptr<Output> out_;
};

int Run::execute(int argc, char** argv) {
    if (program_.form == Form::Printer) {
        progress_.step = Step::PrinterOpen;
        out_ = std::make_unique<PrinterOutput>();
    }
    progress_.step = Step::Start;
    showTitle(screen_, program_);
    if (!acceptsArguments(program_.form, argc - 1)) {
        showParameterError(screen_, program_.form);
        // Nothing was printed: the printer is let go without asking it how
        // it took an empty job (a spooler command refuses one).
        return 0;
    }
    progress_.step = Step::SourceOpen;
    std::string sourceName = cutName(argv[1]);
    Source source(sourceName);
    std::string destinationName;
    if (program_.form == Form::Converter) {
        destinationName = argc > 2 ? cutName(argv[2]) : "Con";
        if (source.file() != nullptr && namesFile(destinationName, *source.file())) {
            showSameFileRefusal(screen_);
            return kSameFileStatus;
        }
        progress_.step = Step::DestinationOpen;
        out_ = openDestination(destinationName, screen_);
    }
    Job job{screen_, *out_, sourceName, destinationName, destinationName == "Con"};
    return convertOrPrint(job, source);
}

int Run::convertOrPrint(Job& job, Source& source) {
    // A pause needs someone who sees the screen and a keyboard to answer it;
    // a redirected run writes straight through.
    bool pausing = job.consoleMode && ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1;
    std::unique_ptr<RecordWriter> writer = program_.makeWriter();
    progress_.step = Step::Header;
    writer->begin(job);
    cardfile::TextStreamReader reader(source.stream());
    cardfile::WorkingRecord record;  // its storage serves every record
    while (!reading([&] { return reader.atEnd(); })) {
        ++progress_.record;
        progress_.step = Step::RecordRead;
        reading([&] { reader.readRecord(record); });
        // A carriage return stops every field read, so the reader could not
        // get past it: the record is not output and the run stops.
        if (lengthRead(record) < cardfile::kRecordSize &&
            reading([&] { return reader.atCarriageReturn(); })) {
            throw RunError(run_error::kDiskRead, "carriage return inside a record");
        }
        trimFields(record);
        progress_.step = Step::RecordWrite;
        writer->write(job, record);
        if (pausing) {
            progress_.step = Step::Pause;
            if (std::optional<int> status = pause()) return *status;
        }
    }
    progress_.step = Step::Close;
    source.close();
    out_->close();
    showCompletion(screen_, program_);
    return 0;
}

std::optional<int> Run::pause() {
    screen_.line("Enter Q to quit.");
    switch (readConsoleKey(STDIN_FILENO)) {
        case ConsoleKey::Quit:
        case ConsoleKey::NoMoreKeys:
            return 0;
        case ConsoleKey::Interrupt:
            writeInterruptMark(STDOUT_FILENO);
            return kInterruptStatus;
        case ConsoleKey::Other:
            break;
    }
    screen_.clear();
    return std::nullopt;
}

int Run::fail(const RunError& error) {
    if (out_) out_->salvage();
    screen_.reportQuietly(runtimeErrorReport(error.number(), progress_) + "\r\n");
    if (error.forUser()) platform::tellUser(error.what());
    return error.number();
}

}  // namespace

int runFrame(const Program& program, int argc, char** argv) {
    Console screen(STDOUT_FILENO, Console::wantsStyle(STDOUT_FILENO));
    installInterruptHandler(STDOUT_FILENO, screen.styled());
    // A closed pipe (a printer command that ended, a pager that quit) is a
    // failed write, not a killed program.
    ::signal(SIGPIPE, SIG_IGN);
    // Every copy the run makes (a PDF's, a converted file's) is noted before
    // it has a name, the printer's made before the source is opened included.
    cardfile::noteEveryCopy();
    Run run(program, screen);
    try {
        return run.execute(argc, argv);
    } catch (const RunError& error) {
        return run.fail(error);
    }
}

}  // namespace quendle::exporter
