/*
 * Drives planSync() in memory, without the cardport program, and checks the plan it returns. A
 * SyncWorld holds the cards, the vdir's files and the state of the last sync; a test edits either
 * side, calls sync(), which plans and then applies the plan to that world, and looks at both the
 * plan and the resulting sides. The state carries over from one sync to the next, and it is what
 * lets a later plan tell a change or deletion from a new card. Each sync also runs the planned
 * edit through the real card file rewrite, in a temporary directory.
 */
#include "interchange/vdir/sync_plan.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cardfile/card_file_rewrite.h"
#include "interchange/vdir/vdir.h"
#include "tests/interchange/sync/named_card.h"
#include "tests/support/card_bytes.h"
#include "tests/support/temp_dir.h"

namespace quendle::interchange {
namespace {

using cardfile::CardRecord;
using cardfile::Field;
using test::bytesOf;
using test::card;

// Trailing spaces are trimmed so that a field can be compared with a bare literal such as "11".
std::string phoneOf(const CardRecord& r) {
    return std::string(cardfile::trimTrailingSpaces(r.field(Field::Phone1)));
}

// Both sides of a sync, and the sync between them as cardport carries a plan
// out: files written and removed, the card file replaced, the state kept.
// The vdir side is modelled by file name; a file's "bytes" are its UID and
// card, so any edit there changes its hash.
class SyncWorld {
public:
    // All records in file order, those that are not live cards included.
    std::vector<CardRecord> cards;
    std::map<std::string, VdirCard> files;
    // Empty until the first sync, then replaced by each plan's state and handed to the next
    // planSync().
    std::vector<SyncedCard> state;
    // sync() returns a reference to this, so a plan a test holds changes its content at the next
    // sync(). Check it before syncing again.
    SyncPlan last;

    // Adds a file or replaces the one of that href. The hash is always worked out from UID and
    // card together, so a put with the same two gives the same hash and does not count as an edit.
    void putFile(const std::string& href, const std::string& uid, const CardRecord& record) {
        files[href] = {href, uid, contentHash(uid + std::string(record.bytes())), record};
    }

    const SyncPlan& sync() {
        std::vector<VdirCard> vdir;
        for (const auto& [href, file] : files) vdir.push_back(file);
        // The counter belongs to the world, so UIDs made in later syncs never repeat earlier ones.
        // The first is "uid-1", which the tests meet again as the file uid-1.vcf.
        last = planSync(cards, state, vdir, [this] { return "uid-" + std::to_string(++uids_); });
        // Has to come before `cards` is replaced below, since the edit applies to the cards as
        // they were. It holds the two forms of the plan's result, edit and full list, to the same
        // bytes.
        EXPECT_EQ(rewritten(cards, last.edit), bytesOf(last.cards))
            << "the card file's rewrite and the plan's cards differ";
        for (const VcardWrite& write : last.writes) putFile(write.href, write.uid, write.record);
        for (const std::string& href : last.removals) files.erase(href);
        cards = last.cards;
        state = last.state;
        for (SyncedCard& synced : state) {
            // A zero hash stands for a file whose content was not known when the plan was made. It
            // is filled from the file now in place, so this must follow the writes; at() throws if
            // the state names a file that is not there.
            if (synced.fileHash == 0) synced.fileHash = files.at(synced.href).fileHash;
        }
        return last;
    }

    // The file that holds the card of `name`, for edits on the vdir side.
    VdirCard& fileOf(std::string_view name) {
        // Matches by the start of the name and returns the first hit in href order, so tests pass
        // a prefix that fits one file. The reference points into the map and is gone once that
        // file is erased.
        for (auto& [href, file] : files) {
            if (file.record.field(Field::Name).starts_with(name)) return file;
        }
        throw std::runtime_error("no file for " + std::string(name));
    }
    void editFile(std::string_view name, const CardRecord& record) {
        // Href and UID stay and only the card differs, which is how an edit by another program
        // looks to the sync.
        VdirCard file = fileOf(name);
        putFile(file.href, file.uid, record);
    }
    // Replaces the card where it stands, so a new name can leave the list out of name order until
    // the next sync: Zorn put in place of Adams still stands before Brown.
    void editCard(std::string_view name, const CardRecord& record) {
        auto it = std::find_if(cards.begin(), cards.end(), [&](const CardRecord& c) {
            return c.field(Field::Name).starts_with(name);
        });
        *it = record;
    }
    void deleteCard(std::string_view name) {
        std::erase_if(cards,
                      [&](const CardRecord& c) { return c.field(Field::Name).starts_with(name); });
    }

    // In step: the live cards and the files hold the same cards.
    bool inStep() const {
        // Compares sorted lists, so order does not matter but duplicates do: two equal cards here
        // need two equal files there.
        std::vector<std::string> here, there;
        for (const CardRecord& c : cards) {
            if (c.kind() == cardfile::RecordKind::Live) here.emplace_back(c.bytes());
        }
        for (const auto& [href, file] : files) {
            if (file.record.kind() == cardfile::RecordKind::Live)
                there.emplace_back(file.record.bytes());
        }
        std::sort(here.begin(), here.end());
        std::sort(there.begin(), there.end());
        return here == there;
    }

    // A world that has synced these cards once.
    static SyncWorld synced(std::vector<CardRecord> initial) {
        // The first sync gives each live card a file and records both in the state, so whatever a
        // test edits afterwards counts as a change since then.
        SyncWorld world;
        world.cards = std::move(initial);
        world.sync();
        return world;
    }

private:
    // `records` as a card file, changed by `edit` through the one write path.
    std::string rewritten(const std::vector<CardRecord>& records,
                          const cardfile::CardFileEdit& edit) {
        // The source order is passed as Unknown because editCard() may have left the records
        // unsorted. The result is read back by path, after the rewrite has put the new file there.
        std::filesystem::path path = *dir_ / "CARDS.DAT";
        test::writeFile(path, bytesOf(records));
        int source = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ::close(cardfile::rewriteInNameOrder(source, path, edit, cardfile::SourceOrder::Unknown));
        ::close(source);
        return test::readFile(path);
    }

    // Held by pointer so that a world can be moved, as synced() returns one by value.
    std::unique_ptr<test::TempDir> dir_ = std::make_unique<test::TempDir>();
    int uids_ = 0;
};

// Keeps the order of the cards, so comparing with a list of names checks their order as well.
std::vector<std::string> namesOf(const std::vector<CardRecord>& cards) {
    std::vector<std::string> names;
    for (const CardRecord& c : cards)
        names.emplace_back(cardfile::trimTrailingSpaces(c.field(Field::Name)));
    return names;
}

TEST(SyncPlan, AFirstSyncCarriesEachSideToTheOtherAndPairsCardsBothHold) {
    SyncWorld world;
    world.cards = {card("Adams, Ann", "1"), card("Brown, Bob", "2")};
    world.putFile("phone-1.vcf", "phone-1", card("Zeta, Zoe", "3"));
    world.putFile("phone-2.vcf", "phone-2", card("Brown, Bob", "2"));
    const SyncPlan& plan = world.sync();

    EXPECT_EQ(namesOf(world.cards),
              (std::vector<std::string>{"Adams, Ann", "Brown, Bob", "Zeta, Zoe"}));
    ASSERT_EQ(plan.writes.size(), 1u);  // only Ann was new to the vdir
    EXPECT_EQ(plan.writes[0].href, "uid-1.vcf");
    EXPECT_EQ(plan.writes[0].uid, "uid-1");
    // The counts are added, changed and removed. Zoe is the one card added here and Ann the one
    // added there; Bob, the same on both sides, counts for neither and keeps the UID phone-2 his
    // file already had.
    EXPECT_EQ(plan.toCardFile, (SideCounts{1, 0, 0}));
    EXPECT_EQ(plan.toVdir, (SideCounts{1, 0, 0}));
    EXPECT_EQ(plan.taken, (std::vector<std::string>{"phone-1.vcf"}));
    EXPECT_TRUE(world.inStep());
    EXPECT_EQ(world.state.size(), 3u);
    EXPECT_EQ(world.fileOf("Brown").uid, "phone-2");
}

// a.vcf comes first by file name but holds phone 2. Phone 1 in first place therefore shows that
// the file names had no say in the order.
TEST(SyncPlan, NewCardsOfOneNameComeInTheOrderOfTheirBytesNotOfTheirFiles) {
    SyncWorld world;
    world.putFile("a.vcf", "a", card("Smith, Jo", "2"));
    world.putFile("b.vcf", "b", card("Smith, Jo", "1"));
    world.sync();
    ASSERT_EQ(world.cards.size(), 2u);
    EXPECT_EQ(phoneOf(world.cards[0]), "1");
    EXPECT_EQ(phoneOf(world.cards[1]), "2");
}

TEST(SyncPlan, ASecondSyncWithNothingChangedDoesNothing) {
    SyncWorld world = SyncWorld::synced({card("Adams, Ann", "1"), card("Brown, Bob", "2")});
    // A copy, since the next sync replaces the state.
    std::vector<SyncedCard> before = world.state;
    const SyncPlan& plan = world.sync();
    EXPECT_FALSE(plan.cardsChanged);
    EXPECT_TRUE(plan.writes.empty());
    EXPECT_TRUE(plan.removals.empty());
    EXPECT_TRUE(plan.conflicts.empty());
    ASSERT_EQ(world.state.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(world.state[i].href, before[i].href);
}

TEST(SyncPlan, ChangesAndDeletionsOnEitherSideReachTheOther) {
    SyncWorld world = SyncWorld::synced({card("Adams, Ann", "1"), card("Brown, Bob", "2"),
                                         card("Cole, Cy", "3"), card("Dunn, Di", "4")});
    std::string annFile = world.fileOf("Adams").href;
    world.editCard("Adams", card("Adams, Ann", "11"));  // here
    world.deleteCard("Brown");                          // here
    world.editFile("Cole", card("Cole, Cy", "33"));     // there
    world.files.erase(world.fileOf("Dunn").href);       // there
    const SyncPlan& plan = world.sync();

    EXPECT_EQ(namesOf(world.cards), (std::vector<std::string>{"Adams, Ann", "Cole, Cy"}));
    EXPECT_EQ(phoneOf(world.cards[1]), "33");
    ASSERT_EQ(plan.writes.size(), 1u);
    EXPECT_EQ(plan.writes[0].href, annFile);  // same file, same UID
    EXPECT_EQ(phoneOf(world.fileOf("Adams").record), "11");
    EXPECT_EQ(plan.removals.size(), 1u);
    // One change and one deletion were made on each side, each reaching the other, so both sides
    // count {0, 1, 1}.
    EXPECT_EQ(plan.toVdir, (SideCounts{0, 1, 1}));
    EXPECT_EQ(plan.toCardFile, (SideCounts{0, 1, 1}));
    EXPECT_EQ(plan.taken, (std::vector<std::string>{world.fileOf("Cole").href}));
    EXPECT_TRUE(plan.conflicts.empty());
    EXPECT_TRUE(world.inStep());
    EXPECT_FALSE(world.sync().cardsChanged);
}

TEST(SyncPlan, ANameChangedOnTheOtherSideMovesTheCardIntoNameOrder) {
    SyncWorld world = SyncWorld::synced({card("Adams, Ann"), card("Brown, Bob"), card("Cole, Cy")});
    world.editFile("Adams", card("Zorn, Ann"));
    world.sync();
    EXPECT_EQ(namesOf(world.cards),
              (std::vector<std::string>{"Brown, Bob", "Cole, Cy", "Zorn, Ann"}));
    EXPECT_TRUE(world.inStep());
}

TEST(SyncPlan, ACardRenamedInTheCardFileKeepsItsFileWhereItsOtherFieldsTellItApart) {
    SyncWorld world = SyncWorld::synced({card("Adams, Ann", "1"), card("Brown, Bob", "2")});
    std::string annFile = world.fileOf("Adams").href;
    // The old name is gone and a new one has appeared, but phone 1 is the same and no other card
    // shares it, so the two can be matched. The write then carries the card as last synced in
    // `previous`.
    world.editCard("Adams", card("Zorn, Ann", "1"));
    const SyncPlan& plan = world.sync();
    EXPECT_TRUE(plan.removals.empty());
    ASSERT_EQ(plan.writes.size(), 1u);
    EXPECT_EQ(plan.writes[0].href, annFile);
    EXPECT_EQ(plan.writes[0].previous, card("Adams, Ann", "1"));
    EXPECT_EQ(plan.toVdir, (SideCounts{0, 1, 0}));
    EXPECT_EQ(namesOf(world.cards), (std::vector<std::string>{"Brown, Bob", "Zorn, Ann"}));
    EXPECT_TRUE(world.inStep());
}

TEST(SyncPlan, ACardRenamedAndChangedOrNotToBeToldApartIsDeletedAndAdded) {
    {
        SCOPED_TRACE("renamed and changed");
        SyncWorld world = SyncWorld::synced({card("Adams, Ann", "1"), card("Brown, Bob", "2")});
        std::string annFile = world.fileOf("Adams").href;
        // With the phone gone from 1 to 9 as well, nothing ties the new card to the old one, so
        // Ann's file is removed and another is written.
        world.editCard("Adams", card("Zorn, Ann", "9"));
        const SyncPlan& plan = world.sync();
        EXPECT_EQ(plan.removals, (std::vector<std::string>{annFile}));
        ASSERT_EQ(plan.writes.size(), 1u);
        EXPECT_NE(plan.writes[0].href, annFile);
        EXPECT_EQ(plan.toVdir, (SideCounts{1, 0, 1}));
        EXPECT_TRUE(world.inStep());
    }
    {
        SCOPED_TRACE("two renamed, their other fields the same");
        SyncWorld world = SyncWorld::synced({card("Adams, Ann", "1"), card("Brown, Bob", "1")});
        // Both old cards have phone 1, so either new name could belong to either file. The plan
        // does not choose: two removals and two additions, {2, 0, 2}.
        world.editCard("Adams", card("Zorn, Ann", "1"));
        world.editCard("Brown", card("Young, Bob", "1"));
        const SyncPlan& plan = world.sync();
        EXPECT_EQ(plan.removals.size(), 2u);
        EXPECT_EQ(plan.toVdir, (SideCounts{2, 0, 2}));
        EXPECT_TRUE(world.inStep());
    }
}

TEST(SyncPlan, ACardChangedOnBothSidesKeepsThisSidesAndAddsTheOtherAsASecondCard) {
    SyncWorld world = SyncWorld::synced({card("Adams, Ann", "1")});
    std::string annFile = world.fileOf("Adams").href;
    world.editCard("Adams", card("Adams, Ann", "here"));
    world.editFile("Adams", card("Adams, Ann", "there"));
    const SyncPlan& plan = world.sync();

    EXPECT_EQ(plan.conflicts,
              (std::vector<SyncConflict>{{SyncConflict::Kind::ChangedOnBoth, "Adams, Ann"}}));
    // The other side's version stays in Ann's file and is taken in as the second card, so this
    // side's version needs a file of its own. That is the single write, to another href.
    EXPECT_EQ(plan.taken, (std::vector<std::string>{annFile}));
    ASSERT_EQ(world.cards.size(), 2u);
    EXPECT_EQ(phoneOf(world.cards[0]), "here");  // the card file's card first
    EXPECT_EQ(phoneOf(world.cards[1]), "there");
    EXPECT_EQ(phoneOf(world.files.at(annFile).record), "there");  // the other side's file untouched
    EXPECT_EQ(plan.writes.size(), 1u);
    EXPECT_NE(plan.writes[0].href, annFile);
    EXPECT_TRUE(world.inStep());
    EXPECT_FALSE(world.sync().cardsChanged);
}

TEST(SyncPlan, AChangeMeetingADeletionIsKept) {
    struct Case {
        const char* what;
        bool changeHere;
    };
    for (Case c :
         {Case{"changed here, deleted there", true}, Case{"deleted here, changed there", false}}) {
        SCOPED_TRACE(c.what);
        SyncWorld world = SyncWorld::synced({card("Adams, Ann", "1"), card("Brown, Bob", "2")});
        if (c.changeHere) {
            world.editCard("Adams", card("Adams, Ann", "new"));
            world.files.erase(world.fileOf("Adams").href);
        } else {
            world.deleteCard("Adams");
            world.editFile("Adams", card("Adams, Ann", "new"));
        }
        const SyncPlan& plan = world.sync();
        EXPECT_EQ(
            plan.conflicts,
            (std::vector<SyncConflict>{{SyncConflict::Kind::ChangedAndDeleted, "Adams, Ann"}}));
        // The change wins in both directions: the side that deleted the card gets it back with the
        // new phone, and nothing is removed.
        EXPECT_TRUE(plan.removals.empty());
        ASSERT_EQ(world.cards.size(), 2u);
        EXPECT_EQ(phoneOf(world.cards[0]), "new");
        EXPECT_EQ(phoneOf(world.fileOf("Adams").record), "new");
        EXPECT_TRUE(world.inStep());
    }
}

TEST(SyncPlan, TheSameChangeOnBothSidesOrAFileRewrittenWithTheSameCardIsNoConflict) {
    SyncWorld world = SyncWorld::synced({card("Adams, Ann", "1"), card("Brown, Bob", "2")});
    world.editCard("Adams", card("Adams, Ann", "11"));
    world.editFile("Adams", card("Adams, Ann", "11"));
    // A tool rewrote Bob's file (new bytes), but his card is the same.
    VdirCard bob = world.fileOf("Brown");
    // Only the hash is altered and the record is left alone, so the sync sees a changed file that
    // holds an unchanged card.
    world.files[bob.href].fileHash = bob.fileHash + 1;
    const SyncPlan& plan = world.sync();
    EXPECT_TRUE(plan.conflicts.empty());
    EXPECT_TRUE(plan.writes.empty());
    EXPECT_FALSE(plan.cardsChanged);
    EXPECT_EQ(world.state[1].fileHash, bob.fileHash + 1);  // the new bytes are the synced ones now
}

TEST(SyncPlan, CardsOfOneNameKeepTheirFilesWhenOthersOfThatNameChangeOrGo) {
    auto smith = [](std::string_view address, std::string_view phone) {
        CardRecord r = card("Smith, Jo", phone);
        r.setField(Field::Address, address);
        return r;
    };
    SyncWorld world =
        SyncWorld::synced({smith("1 Elm St", "1"), smith("2 Oak St", "2"), smith("3 Ash St", "3")});
    // The three cards share a name, so their phones serve to tell the files apart. The map is
    // filled before the edits, while phones 1, 2 and 3 still match the files.
    std::map<std::string, std::string> fileOfPhone;
    for (const auto& [href, file] : world.files) fileOfPhone[phoneOf(file.record)] = href;

    world.cards.erase(world.cards.begin());    // the first goes
    // The erase moved the others up, so index 1 is now the third card. Its address is unchanged
    // while its phone goes from 3 to 33, and it must still be matched with its own file.
    world.cards[1] = smith("3 Ash St", "33");  // the last changes
    const SyncPlan& plan = world.sync();
    EXPECT_EQ(plan.removals, (std::vector<std::string>{fileOfPhone["1"]}));
    ASSERT_EQ(plan.writes.size(), 1u);
    EXPECT_EQ(plan.writes[0].href, fileOfPhone["3"]);
    EXPECT_EQ(world.files.count(fileOfPhone["2"]), 1u);
    EXPECT_TRUE(world.inStep());
}

TEST(SyncPlan, RecordsThatAreNotCardsAndFilesWithoutANameAreLeftAlone) {
    SyncWorld world;
    // A record with a phone but no name, and below it one marked deleted: neither may get a file,
    // and both must keep their place around Ann.
    CardRecord empty = card("", "555");
    CardRecord deleted = card("Gone, Guy", "666");
    deleted.markDeleted();
    world.cards = {empty, card("Adams, Ann"), deleted};
    world.putFile("org.vcf", "org", card("", "777"));
    const SyncPlan& plan = world.sync();
    EXPECT_EQ(world.cards, (std::vector<CardRecord>{empty, card("Adams, Ann"), deleted}));
    EXPECT_EQ(plan.writes.size(), 1u);
    EXPECT_EQ(plan.unnamed, (std::vector<std::string>{"org.vcf"}));
    // Only Ann is in the state; the nameless org.vcf is listed in `unnamed` and not recorded as
    // synced.
    EXPECT_EQ(world.state.size(), 1u);

    // A synced card whose name is taken away there: its file stays, the card goes.
    world.editFile("Adams", card("", "1"));
    const SyncPlan& second = world.sync();
    EXPECT_TRUE(second.removals.empty());
    EXPECT_EQ(world.cards, (std::vector<CardRecord>{empty, deleted}));
    // These are org.vcf and Ann's file, now without a name.
    EXPECT_EQ(world.files.size(), 2u);
}

}  // namespace
}  // namespace quendle::interchange
