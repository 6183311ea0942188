/*
 * Turns the words of a command line into one import, export or sync, and its outcome into an exit
 * status. runCardport answers help and version requests first, then looks the first word up in a
 * table and calls that command's function. The function parses its own options and operands and
 * passes them on to the code that does the work. Wrong usage is thrown as UsageError from wherever
 * it is noticed, and caught in runCardport beside other exceptions.
 */
#include "interchange/cardport.h"

#include <optional>
#include <string_view>

#include "interchange/card_sync.h"
#include "interchange/export.h"
#include "interchange/import.h"
#include "platform/os/program_info.h"

namespace quendle::interchange {

namespace {

// Built at run time because the format names come from formatNames; runCardport puts it above the
// help text and prints it again after a usage error.
std::string usage() {
    return "Usage: cardport import [--from " + formatNames(false) +
           "] [--verbose] [--skip-bad] SOURCE... CARDFILE\n"
           "       cardport export [--to " +
           formatNames(true) +
           "] CARDFILE [DEST]\n"
           "       cardport sync [--verbose] CARDFILE VDIR\n"
           "       cardport --help | --version\n";
}

constexpr std::string_view kHelp =
    "Brings cards into a card file from vCards, CSV, JSON or a vdir, and takes\n"
    "them out again.\n"
    "\n"
    "  import   merges the cards of each SOURCE into CARDFILE (created when\n"
    "           missing) in name order; cards already there are not added again\n"
    "  export   writes the cards of CARDFILE to DEST, or to standard output when\n"
    "           DEST is absent or \"-\"\n"
    "  sync     keeps CARDFILE and the vdir VDIR (one vCard file per card) in\n"
    "           step: what changed on either side since the last sync goes to\n"
    "           the other\n"
    "\n"
    "  --from FORMAT  the sources' format; else told by the extension (.vcf,\n"
    "                 .csv, .json, a directory for a vdir), else by the content;\n"
    "                 a SOURCE of \"-\" is standard input\n"
    "  --to FORMAT    the format written; else told by DEST's extension, else vcard\n"
    "  --verbose      tell, card by card, what was shortened or not kept, and\n"
    "                 (sync) each card carried\n"
    "  --skip-bad     leave out a card that cannot be read, and bring in the\n"
    "                 others (without it nothing is written)\n"
    "  --help         show this help and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "A summary goes to standard error. Exit status: 0 when done, 1 when anything\n"
    "failed (nothing is written then), 2 for a usage error. See cardport(1).\n";

// Not derived from std::exception, so the handler for other errors cannot take it and turn status
// 2 into 1.
struct UsageError {
    std::string problem;
};

// Options and the other arguments of a command, options anywhere before "--".
struct CommandLine {
    std::optional<std::string> format;
    bool verbose = false;
    bool skipBad = false;
    std::vector<std::string> operands;
};

CommandLine parseCommand(const std::vector<std::string>& args, std::string_view formatOption,
                         bool verboseAllowed) {
    CommandLine line;
    bool optionsEnded = false;
    // args[0] is the command's own name, so the options start at 1.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" and words with a single dash count as operands, so "-x" is taken as a file
        // name. After "--" so is "--x".
        if (optionsEnded || arg == "-" || !arg.starts_with("--")) {
            line.operands.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--verbose" && verboseAllowed) {
            line.verbose = true;
        } else if (arg == "--skip-bad" && verboseAllowed) {
            line.skipBad = true;
        } else if (arg == formatOption) {
            if (i + 1 == args.size()) throw UsageError{arg + " needs a format"};
            // The next word is taken as the format whatever it looks like, and i moves past it so
            // that it is not read again as an operand. A repeated option replaces the earlier
            // format.
            line.format = args[++i];
        } else if (arg.starts_with(std::string(formatOption) + "=")) {
            // For "--to=csv" the option's 4 characters and the equals sign are skipped, leaving
            // "csv".
            line.format = arg.substr(formatOption.size() + 1);
        } else {
            throw UsageError{"unknown option " + arg};
        }
    }
    return line;
}

// The format named by the option; only one with a writer for `written`.
Format formatOption(const CommandLine& line, bool written) {
    // No option is not an error: the request goes on without a format, and the code that carries
    // it out makes the choice.
    if (!line.format) return nullptr;
    const Format format = formatNamed(*line.format);
    if (!format || (written && !format->writer)) {
        throw UsageError{"unknown format " + *line.format};
    }
    return format;
}

int importCommand(const std::vector<std::string>& args, int, std::ostream& err) {
    const CommandLine line = parseCommand(args, "--from", true);
    if (line.operands.size() < 2) throw UsageError{"import needs a source and a card file"};
    ImportRequest request;
    request.format = formatOption(line, false);
    request.verbose = line.verbose;
    request.skipBad = line.skipBad;
    // The last operand is the card file and those before it are sources: "a.vcf b.csv cards" reads
    // two files into cards.
    request.sources.assign(line.operands.begin(), line.operands.end() - 1);
    request.cardFile = line.operands.back();
    return runImport(request, err);
}

int exportCommand(const std::vector<std::string>& args, int outputFd, std::ostream& err) {
    const CommandLine line = parseCommand(args, "--to", false);
    if (line.operands.empty() || line.operands.size() > 2) {
        throw UsageError{"export needs a card file and at most one destination"};
    }
    ExportRequest request;
    request.format = formatOption(line, true);
    request.cardFile = line.operands[0];
    // "-" leaves the destination unset, which runExport takes to mean outputFd.
    if (line.operands.size() == 2 && line.operands[1] != "-")
        request.destination = line.operands[1];
    return runExport(request, outputFd, err);
}

int syncCommand(const std::vector<std::string>& args, int, std::ostream& err) {
    const CommandLine line = parseCommand(args, "", true);
    if (line.operands.size() != 2) throw UsageError{"sync needs a card file and a vdir"};
    return syncCardFile(line.operands[0], line.operands[1], line.verbose, err);
}

struct Command {
    std::string_view name;
    // Import and sync leave outputFd unused; the parameter is there so that the three commands
    // share one signature.
    int (*run)(const std::vector<std::string>& args, int outputFd, std::ostream& err);
    // What a failure of the command leaves behind, said after its error.
    std::string_view afterFailure;
};

constexpr Command kCommands[] = {
    {"import", importCommand, "nothing written"},
    {"export", exportCommand, ""},
    {"sync", syncCommand, ""},
};

}  // namespace

// Every command's errors end here: a usage error exits 2 with the usage, any
// other error 1.
int runCardport(const std::vector<std::string>& args, int outputFd, std::ostream& err) {
    // Stays null until a name matches, so a failure before that adds no line about what was left
    // behind.
    const Command* command = nullptr;
    try {
        const std::string help = usage() + "\n" + std::string(kHelp);
        if (auto answered = platform::answerInfoRequest(args, "cardport", help)) {
            return *answered;
        }
        for (const Command& c : kCommands) {
            if (!args.empty() && args[0] == c.name) command = &c;
        }
        if (!command) {
            throw UsageError{args.empty() ? "a command is needed" : "unknown command " + args[0]};
        }
        return command->run(args, outputFd, err);
    } catch (const UsageError& e) {
        err << "cardport: " << e.problem << '\n' << usage();
        return 2;
    } catch (const std::bad_alloc&) {
        // Caught ahead of std::exception, its base class, which would otherwise take it and print
        // what() instead.
        err << "cardport: out of memory\n";
    } catch (const std::exception& e) {
        err << "cardport: " << e.what() << '\n';
    }
    if (command && !command->afterFailure.empty())
        err << "cardport: " << command->afterFailure << '\n';
    return 1;
}

}  // namespace quendle::interchange
