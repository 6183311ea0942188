// Two card files kept in step through a real CardDAV server: each syncs with
// a vdir of its own, and vdirsyncer carries the vdirs to and from the server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cardfile/card_record.h"
#include "tests/interchange/sync/carddav_server.h"
#include "tests/support/card_bytes.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace quendle::test {
namespace {

using cardfile::CardRecord;
using cardfile::Field;

CardRecord card(std::string_view name, std::string_view address, std::string_view phone) {
    CardRecord r;
    r.setField(Field::Name, name);
    r.setField(Field::Address, address);
    r.setField(Field::City, "Springfield");
    r.setField(Field::Phone1, phone);
    return r;
}

// One side: a card file, its vdir and the vdirsyncer run between the vdir
// and the server.
struct Side {
    Side(const TempDir& dir, const std::string& name, const CardDavServer& server)
        : cardFile(dir / (name + ".DAT")),
          vdir(dir / (name + "-vdir")),
          syncer(dir / (name + "-vdirsyncer"), vdir, server.addressBookUrl()) {}

    void cardport() const {
        ProgramRun run;
        run.args = {"sync", cardFile.string(), vdir.string()};
        ProgramResult result = runProgram("cardport", run);
        ASSERT_EQ(result.status, 0) << result.err;
    }
    void vdirsyncer() const {
        CommandResult result = syncer.sync();
        ASSERT_EQ(result.status, 0) << result.out;
    }
    // The card file's changes reach the server.
    void syncToServer() const {
        ASSERT_NO_FATAL_FAILURE(cardport());
        ASSERT_NO_FATAL_FAILURE(vdirsyncer());
    }
    // The server's changes reach the card file.
    void syncFromServer() const {
        ASSERT_NO_FATAL_FAILURE(vdirsyncer());
        ASSERT_NO_FATAL_FAILURE(cardport());
    }

    std::filesystem::path cardFile;
    std::filesystem::path vdir;
    VdirSyncer syncer;
};

TEST(CardDavSync, CardsTravelBetweenTwoCardFilesThroughTheServerBothWays) {
    if (!haveRadicaleAndVdirsyncer()) GTEST_SKIP() << "radicale or vdirsyncer is not installed";
    TempDir dir;
    CardDavServer server(dir / "server");
    Side first(dir, "FIRST", server);
    Side second(dir, "SECOND", server);

    std::vector<CardRecord> cards = {
        card("Adams, Ann", "1 Elm St", "555-0101"),
        card("M\x81ller, J\x94rg", "2 Oak St", "555-0102"),  // CP437 u and o umlauts
        card("Smith, Jo", "3 Ash St", "555-0103"),
        card("Smith, Jo", "4 Fir St", "555-0104"),
    };
    writeFile(first.cardFile, bytesOf(cards));
    ASSERT_NO_FATAL_FAILURE(first.syncToServer());
    ASSERT_NO_FATAL_FAILURE(second.syncFromServer());
    EXPECT_EQ(readFile(second.cardFile), bytesOf(cards)) << server.log();

    // On the second side a phone changes and a card goes.
    cards[1].setField(Field::Phone1, "555-0999");
    cards.erase(cards.begin() + 2);
    writeFile(second.cardFile, bytesOf(cards));
    ASSERT_NO_FATAL_FAILURE(second.syncToServer());
    ASSERT_NO_FATAL_FAILURE(first.syncFromServer());
    EXPECT_EQ(readFile(first.cardFile), bytesOf(cards)) << server.log();

    // Nothing changed since: another round trip changes nothing.
    ASSERT_NO_FATAL_FAILURE(first.syncToServer());
    ASSERT_NO_FATAL_FAILURE(second.syncFromServer());
    EXPECT_EQ(readFile(second.cardFile), bytesOf(cards));
}

TEST(CardDavSync, ACardChangedOnBothSidesEndsUpTwiceOnBoth) {
    if (!haveRadicaleAndVdirsyncer()) GTEST_SKIP() << "radicale or vdirsyncer is not installed";
    TempDir dir;
    CardDavServer server(dir / "server");
    Side first(dir, "FIRST", server);
    Side second(dir, "SECOND", server);
    const CardRecord ann = card("Adams, Ann", "1 Elm St", "555-0101");
    writeFile(first.cardFile, bytesOf({ann}));
    ASSERT_NO_FATAL_FAILURE(first.syncToServer());
    ASSERT_NO_FATAL_FAILURE(second.syncFromServer());

    CardRecord annHere = ann, annThere = ann;
    annHere.setField(Field::Phone1, "555-1111");
    annThere.setField(Field::Phone1, "555-2222");
    writeFile(first.cardFile, bytesOf({annHere}));
    writeFile(second.cardFile, bytesOf({annThere}));
    ASSERT_NO_FATAL_FAILURE(first.syncToServer());
    ASSERT_NO_FATAL_FAILURE(second.syncFromServer());  // the conflict, met here
    ASSERT_NO_FATAL_FAILURE(second.syncToServer());
    ASSERT_NO_FATAL_FAILURE(first.syncFromServer());

    // Each side keeps its own card first and the other's after it.
    EXPECT_EQ(readFile(first.cardFile), bytesOf({annHere, annThere})) << server.log();
    EXPECT_EQ(readFile(second.cardFile), bytesOf({annThere, annHere})) << server.log();
}

}  // namespace
}  // namespace quendle::test
