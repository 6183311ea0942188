// cardport sync as a process, for the rules a card's fields follow on the way
// in and out: a number too long for its field is left out and reported, never
// cut; the postal code kept in State goes back to its own component.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cardfile/card_record.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace quendle::test {
namespace {

namespace fs = std::filesystem;
using cardfile::CardRecord;
using cardfile::Field;

ProgramResult sync(const fs::path& cardFile, const fs::path& vdir) {
    ProgramRun run;
    run.args = {"sync", cardFile.string(), vdir.string()};
    return runProgram("cardport", run);
}

TEST(SyncCardRules, ATooLongNumberIsReportedAndThePostalCodeGoesBackToItsPlace) {
    TempDir dir;
    const fs::path cardFile = dir / "QUIL.DAT";
    const fs::path vdir = dir / "vdir";
    fs::create_directory(vdir);
    writeFile(cardFile, "");
    writeFile(vdir / "ann.vcf",
              "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ann\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\n"
              "TEL:+44 (0) 20 7946 09581\r\nTEL:+1-415-555-0100\r\n"
              "ADR:;;1 Main St;San Francisco;CA;94110;USA\r\n"
              "EMAIL:ann@example.org\r\nEND:VCARD\r\n");
    ProgramResult first = sync(cardFile, vdir);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.err.find("1 phone too long, left empty"), std::string::npos) << first.err;
    CardRecord ann;
    ann.setField(Field::Name, "Lee, Ann");
    ann.setField(Field::Address, "1 Main St");
    ann.setField(Field::City, "San Francisco");
    ann.setField(Field::State, "CA 94110");
    ann.setField(Field::Phone2, "+14155550100");
    EXPECT_EQ(readFile(cardFile), std::string(ann.bytes()));

    // Changed in the card file, only the changed value goes into the file:
    // the address with its code and country, and the mail address, stay.
    ann.setField(Field::Note, "met in May");
    writeFile(cardFile, std::string(ann.bytes()));
    ProgramResult second = sync(cardFile, vdir);
    ASSERT_EQ(second.status, 0) << second.err;
    const std::string written = readFile(vdir / "ann.vcf");
    EXPECT_NE(written.find("\r\nADR:;;1 Main St;San Francisco;CA;94110;USA\r\n"), std::string::npos)
        << written;
    EXPECT_NE(written.find("\r\nNOTE:met in May\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\r\nEMAIL:ann@example.org\r\n"), std::string::npos) << written;

    // Read back, the file gives the same card: nothing changed on either side.
    ProgramResult third = sync(cardFile, vdir);
    ASSERT_EQ(third.status, 0) << third.err;
    EXPECT_NE(third.err.find("QUIL.DAT: 0 cards added, 0 changed, 0 removed"), std::string::npos)
        << third.err;
    EXPECT_NE(third.err.find("vdir: 0 cards added, 0 changed, 0 removed"), std::string::npos)
        << third.err;
    EXPECT_EQ(readFile(cardFile), std::string(ann.bytes()));
}

}  // namespace
}  // namespace quendle::test
