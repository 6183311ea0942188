// The set-up of cardport(1), SETTING UP A SYNC, taken from the page and run
// as written from an empty home against a real CardDAV server; only the
// server's address and the password command are the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cardfile/card_record.h"
#include "tests/interchange/sync/carddav_server.h"
#include "tests/interchange/sync/named_card.h"
#include "tests/support/card_bytes.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace quendle::test {
namespace {

namespace fs = std::filesystem;
using cardfile::CardRecord;
using cardfile::Field;

// A code block of the set-up and the file it is, or none for commands.
struct Step {
    std::string file;  // as the page names it, "~/..."
    std::string text;
};

// The blocks of the section's numbered steps, in order: a block whose
// paragraph names a file ("_~/..._") is that file, any other is commands.
std::vector<Step> setUpSteps() {
    std::istringstream page(readFile(fs::path(QUENDLE_SOURCE_DIR) / "doc" / "cardport.1.scd"));
    std::vector<Step> steps;
    std::string line, paragraph, last;
    bool inSection = false, inBlock = false;
    while (std::getline(page, line)) {
        if (line.starts_with("# ")) {
            inSection = line == "# SETTING UP A SYNC";
        } else if (!inSection) {
            continue;
        } else if (line == "```" && inBlock) {
            inBlock = false;
            paragraph.clear();
            last.clear();
        } else if (line == "```") {
            const std::string& about = paragraph.empty() ? last : paragraph;
            if (!std::regex_search(about, std::regex(R"(^[0-9]+\. )"))) break;
            std::smatch path;
            bool named = std::regex_search(about, path, std::regex(R"(_(~/[^_ ]+)_)"));
            steps.push_back({named ? path[1].str() : "", ""});
            inBlock = true;
        } else if (inBlock) {
            steps.back().text += line + "\n";
        } else if (line.empty()) {
            if (!paragraph.empty()) last = paragraph;
            paragraph.clear();
        } else {
            paragraph += line + " ";
        }
    }
    return steps;
}

// `text` with `from` replaced, which must be there.
std::string replacing(std::string text, const std::string& from, const std::string& to) {
    std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "the page no longer says " << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

std::string vcard(std::string_view uid, std::string_view fn, std::string_view n) {
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + std::string(uid) + "\r\nFN:" + std::string(fn) +
           "\r\nN:" + std::string(n) + "\r\nTEL:555-0101\r\nEMAIL:x@example.org\r\nEND:VCARD\r\n";
}

struct SyncSetUp : ::testing::Test {
    TempDir dir;
    fs::path home = dir / "home";
    std::map<std::string, std::string> env;

    void SetUp() override {
        fs::create_directories(home);
        fs::create_directories(dir / "run");
        fs::permissions(dir / "run", fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        env = {{"HOME", home.string()},
               {"PATH", programPath("cardport").parent_path().string() + ":" + (path ? path : "")},
               {"XDG_CONFIG_HOME", ""},
               {"XDG_DATA_HOME", ""},
               {"VDIRSYNCER_CONFIG", ""},
               {"XDG_RUNTIME_DIR", (dir / "run").string()}};
    }

    fs::path inHome(const std::string& pageName) const { return home / pageName.substr(2); }

    ProgramResult shell(const std::string& command) const {
        ProgramRun run;
        run.args = {"sh", "-c", command};
        run.cwd = home;
        run.env = env;
        return runTool(run);
    }
};

// The server's contacts, as its storage holds them.
std::string serverContacts(const fs::path& book) {
    std::string all;
    for (const auto& entry : fs::directory_iterator(book)) {
        if (entry.path().extension() == ".vcf") all += readFile(entry.path());
    }
    return all;
}

TEST_F(SyncSetUp, RunsAsThePageSaysAndTheServiceKeepsBothSidesInStep) {
    if (!haveRadicaleAndVdirsyncer()) GTEST_SKIP() << "radicale or vdirsyncer is not installed";
    CardDavServer server(dir / "server");
    const fs::path book = server.addressBook();
    writeFile(book / "ann.vcf", vcard("ann", "Ann Adams", "Adams;Ann;;;"));
    // The user's card file, as the card manager made it.
    fs::create_directories(home / "cards");
    writeFile(home / "cards" / "QUIL.DAT", bytesOf({card("Brown, Bob", "555-0102")}));

    std::vector<Step> steps = setUpSteps();
    ASSERT_EQ(steps.size(), 5u);
    // The README gives the same steps.
    const std::string readme = readFile(fs::path(QUENDLE_SOURCE_DIR) / "README.md");
    for (const Step& step : steps) {
        std::string indented = std::regex_replace(step.text, std::regex("(^|\n)(?=.)"), "$1    ");
        EXPECT_NE(readme.find(indented), std::string::npos) << "not in the README:\n" << indented;
    }
    std::vector<fs::path> units;
    for (const Step& step : steps) {
        if (!step.file.empty()) {
            std::string text = step.text;
            if (step.file == "~/.config/vdirsyncer/config") {
                text = replacing(text, "https://dav.example.org/ann/contacts/",
                                 server.addressBookUrl());
                text = replacing(text, R"(["command", "pass", "show", "dav.example.org"])",
                                 R"(["command", "echo", "none"])");
            } else {
                units.push_back(inHome(step.file));
            }
            fs::create_directories(inHome(step.file).parent_path());
            writeFile(inHome(step.file), text);
            continue;
        }
        std::istringstream commands(step.text);
        for (std::string command; std::getline(commands, command);) {
            SCOPED_TRACE(command);
            // A test has no user service manager: the units are verified
            // and their service run below.
            if (command.starts_with("systemctl --user")) continue;
            ProgramResult result = shell(command);
            ASSERT_EQ(result.status, 0) << result.out << result.err << server.log();
        }
    }
    // Both sides hold both cards; the server keeps what the card cannot.
    EXPECT_EQ(readFile(home / "cards" / "QUIL.DAT"),
              bytesOf({card("Adams, Ann", "555-0101"), card("Brown, Bob", "555-0102")}));
    std::string contacts = serverContacts(book);
    EXPECT_NE(contacts.find("N:Brown;Bob;;;"), std::string::npos) << contacts;
    EXPECT_EQ(readFile(book / "ann.vcf"), vcard("ann", "Ann Adams", "Adams;Ann;;;"));

    ASSERT_EQ(units.size(), 2u);
    // The units are checked where systemd-analyze runs; what they start is
    // run below in any case.
    if (shell("systemd-analyze --version").status == 0) {
        ProgramResult verify =
            shell("systemd-analyze verify --user " + units[0].string() + " " + units[1].string());
        EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
        // A complaint about a unit names it.
        EXPECT_EQ((verify.out + verify.err).find("quendle-sync"), std::string::npos)
            << verify.out << verify.err;
    }

    // What the timer starts: a card new on the server arrives, a change in
    // the card file leaves.
    writeFile(book / "cy.vcf", vcard("cy", "Cy Cole", "Cole;Cy;;;"));
    writeFile(home / "cards" / "QUIL.DAT",
              bytesOf({card("Adams, Ann", "555-0199"), card("Brown, Bob", "555-0102")}));
    std::istringstream service(readFile(units[0]));
    int started = 0;
    for (std::string line; std::getline(service, line);) {
        if (!line.starts_with("ExecStart=")) continue;
        ++started;
        std::string command = std::regex_replace(line.substr(10), std::regex("%h"), home.string());
        ProgramResult result = shell(command);
        ASSERT_EQ(result.status, 0) << command << "\n" << result.out << result.err;
    }
    EXPECT_EQ(started, 3);
    EXPECT_EQ(readFile(home / "cards" / "QUIL.DAT"),
              bytesOf({card("Adams, Ann", "555-0199"), card("Brown, Bob", "555-0102"),
                       card("Cole, Cy", "555-0101")}));
    // The server (which orders the properties its own way) has the new phone
    // beside the mail address the card does not hold.
    std::string ann = readFile(book / "ann.vcf");
    EXPECT_EQ(ann.find("555-0101"), std::string::npos) << ann;
    EXPECT_NE(ann.find("\r\nTEL:555-0199\r\n"), std::string::npos) << ann;
    EXPECT_NE(ann.find("\r\nEMAIL:x@example.org\r\n"), std::string::npos) << ann;
}

}  // namespace
}  // namespace quendle::test
