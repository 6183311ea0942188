/*
 * Checks the text form of the sync state by writing it, altering the text and parsing it again.
 * formatSyncState writes a header line, the card file's path and a line for each entry, its words
 * in the order name, uid, hash, stamp, record. Lines from formatSyncChanges are appended after
 * these, and parseSyncState gives the state with those changes already applied. A cut last line is
 * dropped if it is a change but refused if it is an entry.
 */
#include "interchange/vdir/sync_state.h"

#include <gtest/gtest.h>

#include <string>

#include "interchange/text/parse_error.h"

namespace quendle::interchange {
namespace {

TEST(SyncState, EveryByteOfNamesUidsAndCardsSurvivesTheFile) {
    cardfile::CardRecord odd;
    odd.setField(cardfile::Field::Name, std::string("M\x81ller %20 \r\n", 13));
    odd.setField(cardfile::Field::Note, "\xff\x01");
    // Words are split at blanks and a percent sign begins an escape, so "x y%.vcf" must itself be
    // escaped to come back as one name. The hash and the stamp both use the top bit of their 64.
    SyncState state{"/home/a b/QUIL.DAT",
                    {{"x y%.vcf", "uid with\nbreak \xc3\xa9", 0xfedcba9876543210ULL, odd, 7},
                     {"plain.vcf", "", 0, cardfile::CardRecord(), 0xffffffffffffffffULL}}};
    EXPECT_EQ(parseSyncState(formatSyncState(state), "state"), state);
    EXPECT_EQ(parseSyncState(formatSyncState(SyncState{}), "state"), SyncState{});
}

TEST(SyncState, AFileOfTheFirstVersionReadsWithoutStamps) {
    cardfile::CardRecord ann("Adams");
    std::string first = formatSyncState(SyncState{"/c/QUIL.DAT", {{"a.vcf", "a", 1, ann, 9}}});
    first.replace(first.find("state 2"), 7, "state 1");
    // The twelve characters are name, uid, hash and stamp with their blanks. Taking out "9 "
    // leaves the older layout, whose stamp reads as 0.
    first.replace(first.find("a.vcf a 1 9 "), 12, "a.vcf a 1 ");
    EXPECT_EQ(parseSyncState(first, "state"),
              (SyncState{"/c/QUIL.DAT", {{"a.vcf", "a", 1, ann, 0}}}));
}

TEST(SyncState, ChangesAppendedTakeThePlaceOfTheEntriesTheyName) {
    const cardfile::CardRecord ann("Adams"), bob("Brown"), cy("Cole");
    const SyncedCard a{"a.vcf", "a", 1, ann, 1}, b{"b.vcf", "b", 2, bob, 2};
    std::string text = formatSyncState(SyncState{"/c/QUIL.DAT", {a, b}});
    const SyncedCard newA{"a.vcf", "a", 9, cy, 9}, c{"c.vcf", "c", 3, cy, 3};
    text += formatSyncChanges({&newA, &c}, {"b.vcf"});
    text += formatSyncChanges({&b}, {"c.vcf", "x.vcf"});
    // Changes apply in order: b is removed and then put back, c is added and then removed, and
    // removing the unknown x.vcf does nothing. The 6 counts the change lines, 2 + 1 from the first
    // append and 1 + 2 from the second.
    EXPECT_EQ(parseSyncState(text, "state"), (SyncState{"/c/QUIL.DAT", {newA, b}, 6}));

    // A sync killed while appending: its last line is cut short.
    std::string cut = text + formatSyncChanges({&c}, {});
    // Without its line end the line is ignored even though every word is there, so the count stays
    // 6.
    cut.pop_back();
    EXPECT_EQ(parseSyncState(cut, "state"), (SyncState{"/c/QUIL.DAT", {newA, b}, 6}));
    cut.resize(cut.size() - 20);
    EXPECT_EQ(parseSyncState(cut, "state"), (SyncState{"/c/QUIL.DAT", {newA, b}, 6}));
}

TEST(SyncState, AMalformedFileIsRefusedWithItsLine) {
    std::string good = formatSyncState(
        SyncState{"/c/QUIL.DAT", {{"a.vcf", "a", 1, cardfile::CardRecord("Adams"), 2}}});
    std::string entry = "a.vcf a 1 2 ";
    std::size_t at = good.find(entry) + entry.size();
    std::string record = good.substr(at);  // with its line end
    struct Case {
        std::string text;
        int line;
    };
    const Case cases[] = {
        {"", 1},
        {"some other file\n", 1},
        {good.substr(0, good.size() - 1), 3},                      // cut short
        {good.substr(0, good.find('\n') + 1) + "card-file\n", 2},  // no card file
        {good + "a.vcf a 1 2\n", 4},                               // a word missing
        {good + "a.vcf a 1z 2 " + record, 4},                      // not a hash
        {good + "a.vcf a 1 2z " + record, 4},                      // not a stamp
        {good + "a.vcf a 1 2 " + record.substr(2), 4},             // record cut
        {good + "a.vcf a 1 2 x" + record, 4},                      // record too long
        {good + "../a.vcf a 1 2 " + record, 4},                    // not a plain name
        {good + "a.txt a 1 2 " + record, 4},                       // not a vCard file
        {good + "a%2.vcf a 1 2 " + record, 4},                     // a broken escape
        {good + " + a.vcf a 1 " + record, 4},                      // an appended entry cut
        {good + " * a.vcf\n", 4},                                  // an unknown change
        {good + " - a.vcf\n" + "b.vcf b 1 2 " + record, 5},        // an entry after a change
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parseSyncState(c.text, "VDIR/state");
            ADD_FAILURE() << "accepted";
        } catch (const ParseError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "VDIR/state:" + std::to_string(c.line) + ": not a sync state line");
        }
    }
}

}  // namespace
}  // namespace quendle::interchange
