// cardport sync as a process: what it writes into a vdir, what it leaves
// alone, and the failures that leave both sides as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "cardfile/card_file_lock.h"
#include "cardfile/card_record.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace quendle::test {
namespace {

namespace fs = std::filesystem;
using cardfile::CardRecord;
using cardfile::Field;

mode_t currentUmask() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

std::string cardBytes(std::string_view name, std::string_view phone) {
    CardRecord r;
    r.setField(Field::Name, name);
    r.setField(Field::Phone1, phone);
    return std::string(r.bytes());
}

// A vCard 3.0 as a phone writes it, with a property a card cannot hold.
std::string vcard(std::string_view uid, std::string_view given, std::string_view family,
                  std::string_view tel) {
    std::string u(uid), g(given), f(family), t(tel);
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + u + "\r\nFN:" + g + " " + f + "\r\nN:" + f + ";" +
           g + ";;;\r\nTEL:" + t + "\r\nEMAIL:a@example.org\r\nEND:VCARD\r\n";
}

ProgramResult sync(const fs::path& cardFile, const fs::path& vdir, bool verbose = false) {
    ProgramRun run;
    run.args = {"sync", cardFile.string(), vdir.string()};
    if (verbose) run.args.insert(run.args.begin() + 1, "--verbose");
    return runProgram("cardport", run);
}

// Every file under `dir`, by name, with its bytes.
std::map<std::string, std::string> filesIn(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), dir).string()] = readFile(entry.path());
        }
    }
    return files;
}

struct CardportSync : ::testing::Test {
    TempDir dir;
    fs::path cardFile = dir / "QUIL.DAT";
    fs::path vdir = dir / "vdir";
    std::optional<cardfile::CardFileLock> held;
};

TEST_F(CardportSync, WritesOneFilePerCardAndTakesInTheOthersFiles) {
    writeFile(cardFile, cardBytes("Brown, Bob", "555-0102"));
    fs::create_directory(vdir);
    ASSERT_EQ(sync(cardFile, dir / "a" / "b" / "new").status, 0);  // with its parents
    EXPECT_TRUE(fs::exists(dir / "a" / "b" / "new" / ".cardport-state"));
    fs::remove_all(dir / "a");
    writeFile(vdir / "phone-1.vcf", vcard("phone-1", "Ann", "Adams", "555-0101"));
    ProgramResult run = sync(cardFile, vdir);
    ASSERT_EQ(run.status, 0) << run.err;

    EXPECT_EQ(readFile(cardFile),
              cardBytes("Adams, Ann", "555-0101") + cardBytes("Brown, Bob", "555-0102"));
    std::map<std::string, std::string> files = filesIn(vdir);
    ASSERT_EQ(files.size(), 3u);  // the other's file, Bob's, the state
    EXPECT_EQ(files["phone-1.vcf"], vcard("phone-1", "Ann", "Adams", "555-0101"));  // untouched
    files.erase("phone-1.vcf");
    files.erase(".cardport-state");
    ASSERT_EQ(files.size(), 1u);
    const auto& [bobFile, bob] = *files.begin();
    std::string uid = bobFile.substr(0, bobFile.size() - 4);
    EXPECT_NE(bob.find("\r\nUID:" + uid + "\r\n"), std::string::npos) << bob;
    EXPECT_NE(bob.find("\r\nTEL:555-0102\r\n"), std::string::npos) << bob;
    EXPECT_NE(run.err.find("1 card added, 0 changed, 0 removed"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("1 property not kept"), std::string::npos) << run.err;  // the EMAIL

    // A second sync finds nothing to do and writes nothing.
    auto before = filesIn(dir.path());
    ASSERT_EQ(sync(cardFile, vdir).status, 0);
    EXPECT_EQ(filesIn(dir.path()), before);
}

TEST_F(CardportSync, AChangeMadeInTheCardFileKeepsWhatTheOthersFileHeldBeyondTheCard) {
    fs::create_directory(vdir);
    writeFile(vdir / "phone-1.vcf", vcard("phone-1", "Ann", "Adams", "555-0101"));
    ASSERT_EQ(sync(cardFile, vdir).status, 0);
    writeFile(cardFile, cardBytes("Adams, Ann", "555-0199"));
    ProgramResult run = sync(cardFile, vdir);
    ASSERT_EQ(run.status, 0) << run.err;
    std::string file = readFile(vdir / "phone-1.vcf");
    EXPECT_NE(file.find("\r\nUID:phone-1\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\r\nTEL:555-0199\r\n"), std::string::npos) << file;
    EXPECT_EQ(file.find("555-0101"), std::string::npos) << file;
    EXPECT_NE(file.find("\r\nEMAIL:a@example.org\r\n"), std::string::npos) << file;
    EXPECT_NE(run.err.find("vdir: 0 cards added, 1 changed, 0 removed"), std::string::npos)
        << run.err;
}

TEST_F(CardportSync, APhonesContactChangedInOnePhoneKeepsEveryOtherByte) {
    // Letters beyond code page 437, types, a postal code, a country, a mail
    // address and a revision, as a phone writes them.
    const std::string phone =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:lz-1\r\nREV:2026-01-01T00:00:00Z\r\n"
        "FN:\xC5\x81ukasz \xC5\xBB\xC3\xB3\xC5\x82wi\xC5\x84ski\r\n"
        "N:\xC5\xBB\xC3\xB3\xC5\x82wi\xC5\x84ski;\xC5\x81ukasz;;;\r\n"
        "TEL;TYPE=CELL:+48 600 100 200\r\nTEL;TYPE=HOME:+48 71 300 400\r\n"
        "ADR;TYPE=HOME:;;ul. \xC5\x9Al\xC4\x99\xC5\xBCna 5;Wroc\xC5\x82\x61w;;50-001;Poland\r\n"
        "EMAIL:lukasz@example.pl\r\nEND:VCARD\r\n";
    fs::create_directory(vdir);
    writeFile(vdir / "lz-1.vcf", phone);
    ASSERT_EQ(sync(cardFile, vdir).status, 0);
    CardRecord card(readFile(cardFile));
    EXPECT_EQ(card.field(Field::Name).substr(0, 17), "Z\xA2lwinski, Lukasz");
    card.setField(Field::Phone1, "+48 600 999 00");
    writeFile(cardFile, std::string(card.bytes()));
    ASSERT_EQ(sync(cardFile, vdir).status, 0);

    std::string file = readFile(vdir / "lz-1.vcf");
    std::string expected = phone;
    expected.replace(expected.find("+48 600 100 200"), 15, "+48 600 999 00");
    std::size_t rev = file.find("\r\nREV:") + 7;
    ASSERT_LT(rev, file.size()) << file;
    ASSERT_EQ(file.size(), expected.size()) << file;
    expected.replace(rev, 20, file.substr(rev, 20));  // the time of the sync
    EXPECT_EQ(file, expected);
    EXPECT_NE(file.substr(rev, 20), "2026-01-01T00:00:00Z");
}

TEST_F(CardportSync, VerboseNamesEveryCardCarriedAndWhatItsFileHeldBeyondIt) {
    fs::create_directory(vdir);
    writeFile(vdir / "phone-1.vcf", vcard("phone-1", "Ann", "Adams", "555-0101"));
    writeFile(vdir / "phone-2.vcf", vcard("phone-2", "Cy", "Cole", "555-0103"));
    writeFile(cardFile, cardBytes("Brown, Bob", "555-0102"));
    ProgramResult first = sync(cardFile, vdir, true);
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string v = vdir.string(), c = cardFile.string();
    EXPECT_NE(first.err.find("cardport: " + v + "/phone-1.vcf: Adams, Ann: added to " + c +
                             "; not kept EMAIL\n"),
              std::string::npos)
        << first.err;
    EXPECT_NE(first.err.find("cardport: Brown, Bob: added to " + v + "/"), std::string::npos)
        << first.err;

    writeFile(cardFile, cardBytes("Adams, Ann", "555-0199"));  // Bob and Cy deleted, Ann changed
    writeFile(vdir / "phone-2.vcf", vcard("phone-2", "Cy", "Cole", "555-0193"));
    ProgramResult second = sync(cardFile, vdir, true);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.err.find("cardport: Adams, Ann: changed in " + v + "/phone-1.vcf\n"),
              std::string::npos)
        << second.err;
    EXPECT_NE(second.err.find("cardport: Brown, Bob: removed from " + v + "/"), std::string::npos)
        << second.err;
    // Cy, deleted here but changed there, comes back: the change is kept.
    EXPECT_NE(second.err.find("cardport: " + v + "/phone-2.vcf: Cole, Cy: changed in " + c),
              std::string::npos)
        << second.err;
}

TEST_F(CardportSync, RemovesOnlyTheFilesOfCardsItSyncedAndDeletedSince) {
    fs::create_directory(vdir);
    writeFile(vdir / "phone-1.vcf", vcard("phone-1", "Ann", "Adams", "555-0101"));
    writeFile(vdir / "notes.txt", "mine");
    fs::create_directory(vdir / "sub");
    writeFile(vdir / "sub" / "x.vcf", vcard("x", "Cy", "Cole", "1"));
    writeFile(cardFile, cardBytes("Brown, Bob", "555-0102"));
    ASSERT_EQ(sync(cardFile, vdir).status, 0);
    writeFile(vdir / "late.vcf", vcard("late", "Di", "Dunn", "2"));  // arrives after the sync

    writeFile(cardFile, "");  // every synced card deleted
    ProgramResult run = sync(cardFile, vdir);
    ASSERT_EQ(run.status, 0) << run.err;
    std::map<std::string, std::string> files = filesIn(vdir);
    files.erase(".cardport-state");
    EXPECT_EQ(files, (std::map<std::string, std::string>{
                         {"late.vcf", vcard("late", "Di", "Dunn", "2")},
                         {"notes.txt", "mine"},
                         {"sub/x.vcf", vcard("x", "Cy", "Cole", "1")},
                     }));
    EXPECT_EQ(readFile(cardFile), cardBytes("Dunn, Di", "2"));
}

TEST_F(CardportSync, AFailureLeavesBothSidesAsTheyWere) {
    struct Case {
        const char* what;
        std::function<void(CardportSync&)> arrange;
        const char* message;
    };
    const Case cases[] = {
        {"a vCard without its end",
         [](CardportSync& t) {
             writeFile(t.vdir / "bad.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Eve\r\n");
         },
         "bad.vcf:"},
        {"a vdir file of two cards",
         [](CardportSync& t) {
             writeFile(t.vdir / "two.vcf", vcard("a", "A", "A", "1") + vcard("b", "B", "B", "2"));
         },
         "two.vcf: holds 2 cards"},
        {"a vdir kept in step with another card file",
         [](CardportSync& t) {
             writeFile(t.dir / "OTHER.DAT", cardBytes("Other, Otto", "3"));
             ASSERT_EQ(sync(t.dir / "OTHER.DAT", t.vdir).status, 0);
         },
         "OTHER.DAT, not with"},
        {"a vdir emptied since the last sync",
         [](CardportSync& t) {
             ASSERT_EQ(sync(t.cardFile, t.vdir).status, 0);
             for (const auto& entry : fs::directory_iterator(t.vdir)) {
                 if (entry.path().extension() == ".vcf") fs::remove(entry.path());
             }
         },
         "holds no cards, where the last sync left 2 cards"},
        {"a card file in use",
         [](CardportSync& t) {
             t.held = cardfile::CardFileLock::acquire(t.cardFile, std::chrono::milliseconds(0));
         },
         "QUIL.DAT: in use by process"},
        {"a card file gone since the last sync",
         [](CardportSync& t) {
             ASSERT_EQ(sync(t.cardFile, t.vdir).status, 0);
             fs::rename(t.cardFile, t.dir / "SAVED");
         },
         "the card file is gone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(vdir);
        fs::remove(cardFile);
        fs::create_directory(vdir);
        // A name with a blank before it, which a sync that goes ahead drops.
        writeFile(cardFile, cardBytes(" Brown, Bob", "555-0102"));
        writeFile(vdir / "phone-1.vcf", vcard("phone-1", "Ann", "Adams", "555-0101"));
        c.arrange(*this);
        auto before = filesIn(dir.path());
        ProgramResult run = sync(cardFile, vdir);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(filesIn(dir.path()), before);
        fs::remove(dir / "SAVED");
        held.reset();
    }
}

TEST_F(CardportSync, ACardFileReachedThroughALinkIsChangedWhereTheLinkLeads) {
    fs::create_directory(dir / "real");
    writeFile(dir / "real" / "CARDS.DAT", cardBytes("Brown, Bob", "555-0102"));
    fs::create_symlink(dir / "real" / "CARDS.DAT", cardFile);
    fs::create_directory(vdir);
    writeFile(vdir / "phone-1.vcf", vcard("phone-1", "Ann", "Adams", "555-0101"));
    ProgramResult run = sync(cardFile, vdir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(cardFile));
    EXPECT_EQ(readFile(dir / "real" / "CARDS.DAT"),
              cardBytes("Adams, Ann", "555-0101") + cardBytes("Brown, Bob", "555-0102"));
    EXPECT_EQ(run.err.find("real"), std::string::npos) << run.err;  // named as given
}

// A file name from the vdir is shown on a terminal without its control
// characters, so that it cannot set the terminal's title; a pipe gets it as
// it is.
TEST_F(CardportSync, NamesAVdirFileOnATerminalWithoutItsControlCharacters) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    writeFile(cardFile, cardBytes("Brown, Bob", "555-0102"));
    fs::create_directory(vdir);
    const std::string name = "x\x1b]0;PWNED\x07.vcf";
    writeFile(vdir / name,
              "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:x\r\nBDAY:2000-01-01\r\nEND:VCARD\r\n");
    ProgramResult piped = sync(cardFile, vdir);
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_NE(piped.err.find((vdir / name).string() + ": a card without a name, left alone\n"),
              std::string::npos)
        << piped.err;

    TmuxSession tmux(dir.path(), 120, 25, {"LC_ALL=C.UTF-8"},
                     {"cardport", "sync", "QUIL.DAT", "vdir"});
    ASSERT_TRUE(tmux.waitFor("EXIT 0")) << tmux.screen();
    EXPECT_NE(tmux.screen().find("cardport: vdir/x?]0;PWNED?.vcf: a card without a name"),
              std::string::npos)
        << tmux.screen();
    EXPECT_NE(tmux.title(), "PWNED");
}

// The reports are read in the locale's own character set: in Latin-1 a
// letter of a file name shows as it is, and the byte 0x9B, a control there
// (the control sequence introducer), as "?".
TEST_F(CardportSync, ShowsAFileNameInLatin1WithItsLettersAndWithoutItsControls) {
    if (!fs::exists("/usr/bin/script")) GTEST_SKIP() << "script is not installed";
    const std::string locale = "en_US.ISO-8859-1";
    CommandResult made =
        runCommand({"localedef", "-i", "en_US", "-f", "ISO-8859-1", (dir / locale).string()});
    if (!fs::exists(dir / locale)) GTEST_SKIP() << "no locale made: " << made.out;
    writeFile(cardFile, cardBytes("Brown, Bob", "555-0102"));
    fs::create_directory(vdir);
    const std::string name = std::string("caf\xe9\x9b") + "1m.vcf";
    writeFile(vdir / name,
              "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:x\r\nBDAY:2000-01-01\r\nEND:VCARD\r\n");
    ProgramRun run;
    // On a terminal of its own, which script(1) reads for us.
    run.args = {"script", "-qec", programPath("cardport").string() + " sync QUIL.DAT vdir",
                "/dev/null"};
    run.cwd = dir.path();
    // glibc keeps the search list it builds from LOCPATH: no leak of the program's.
    run.env = {
        {"LOCPATH", dir.path().string()}, {"LC_ALL", locale}, {"ASAN_OPTIONS", "detect_leaks=0"}};
    ProgramResult shown = runTool(run);
    EXPECT_NE(shown.out.find("cardport: vdir/caf\xe9?1m.vcf: a card without a name"),
              std::string::npos)
        << shown.out;
}

// Root syncing a card changed since the last sync, whose vdir file another
// user has replaced by a link to a file of theirs: the card's new file
// takes the link's name as a file of root's own, and the file the link led
// to is not touched, nor are its owner and permissions lent to the new one.
TEST_F(CardportSync, AFileWrittenWhereALinkStoodTakesNothingFromWhereTheLinkLed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give a file to another user";
    const std::string ann = cardBytes("Adams, Ann", "555-0101");
    writeFile(cardFile, ann + cardBytes("Brown, Bob", "555-0102"));
    ASSERT_EQ(sync(cardFile, vdir).status, 0);
    std::string href;  // Bob's
    for (const auto& entry : fs::directory_iterator(vdir)) {
        if (entry.path().extension() == ".vcf" &&
            readFile(entry.path()).find("555-0102") != std::string::npos) {
            href = entry.path().filename().string();
        }
    }
    ASSERT_FALSE(href.empty());
    const fs::path other = dir / "other";
    writeFile(other, "theirs\n");
    ASSERT_EQ(::chown(other.c_str(), 1002, 1002), 0);
    ASSERT_EQ(::chmod(other.c_str(), 0666), 0);
    fs::remove(vdir / href);
    fs::create_symlink(other, vdir / href);
    writeFile(cardFile, ann + cardBytes("Brown, Bob", "555-0199"));

    ProgramResult run = sync(cardFile, vdir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(other), "theirs\n");
    struct stat theirs {};
    ASSERT_EQ(::stat(other.c_str(), &theirs), 0);
    EXPECT_EQ(theirs.st_uid, 1002u);
    EXPECT_EQ(theirs.st_mode & 07777, 0666u);
    struct stat written {};
    ASSERT_EQ(::lstat((vdir / href).c_str(), &written), 0);
    EXPECT_TRUE(S_ISREG(written.st_mode));
    EXPECT_EQ(written.st_uid, 0u);
    EXPECT_EQ(written.st_mode & 07777, 0666u & ~currentUmask());
    EXPECT_NE(readFile(vdir / href).find("555-0199"), std::string::npos);
}

TEST_F(CardportSync, AWrongCommandLineIsAUsageErrorAndMakesNothing) {
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {"sync", cardFile.string()},
             {"sync", cardFile.string(), vdir.string(), "more"},
             {"sync", "--from", "vcard", cardFile.string(), vdir.string()},
         }) {
        SCOPED_TRACE(args.back());
        ProgramRun run;
        run.args = args;
        ProgramResult result = runProgram("cardport", run);
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find("cardport sync [--verbose] CARDFILE VDIR"), std::string::npos)
            << result.err;
        EXPECT_TRUE(fs::is_empty(dir.path()));
    }
}

}  // namespace
}  // namespace quendle::test

namespace quendle::test {
namespace {

// A name typed with blanks before it, which the pack would drop as an empty
// card, is synced with the blanks dropped in the card file too; a card with
// no name at all stays out of the vdir and is named by its place.
TEST_F(CardportSync, ANameWithBlanksBeforeItIsSyncedAndANamelessCardIsNamedByItsPlace) {
    writeFile(cardFile, cardBytes("   Lee, Ann", "555-0100") + cardBytes("", "555-0199") +
                            cardBytes("Moss, Bo", "555-0142"));
    ProgramResult first = sync(cardFile, vdir);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.err.find("QUIL.DAT: card 2: no name, left out"), std::string::npos)
        << first.err;
    EXPECT_EQ(readFile(cardFile), cardBytes("", "555-0199") + cardBytes("Lee, Ann", "555-0100") +
                                      cardBytes("Moss, Bo", "555-0142"));
    std::string vcards;
    int files = 0;
    for (const auto& [name, bytes] : filesIn(vdir)) {
        if (!name.ends_with(".vcf")) continue;
        vcards += bytes;
        ++files;
    }
    EXPECT_EQ(files, 2) << vcards;
    EXPECT_NE(vcards.find("\r\nFN:Ann Lee\r\n"), std::string::npos) << vcards;
    EXPECT_NE(vcards.find("\r\nFN:Bo Moss\r\n"), std::string::npos) << vcards;

    ProgramResult second = sync(cardFile, vdir);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.err.find("QUIL.DAT: 0 cards added, 0 changed, 0 removed"), std::string::npos)
        << second.err;
}

}  // namespace
}  // namespace quendle::test
