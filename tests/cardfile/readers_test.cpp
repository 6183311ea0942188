/*
 * Feeds the two readers known bytes through real descriptors and streams and checks what comes
 * out. The RecordReader tests call next() on one CardRecord until it returns End or Failed, over a
 * plain file, a packet socket and a directory. The TextStreamReader tests load a temporary file
 * through StreamFixture, take one array of fields from readRecord(), then ask the reader where it
 * stopped. The descriptors stay the tests' own to close, while the fixture closes its stream.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

#include "cardfile/record_reader.h"
#include "cardfile/text_stream_reader.h"
#include "tests/support/temp_dir.h"

namespace quendle::cardfile {
namespace {

TEST(RecordReader, ReadsWholeRecordsAndTreatsAShortTailAsTheEnd) {
    test::TempDir dir;
    test::writeFile(dir / "A.DAT", std::string(151, 'a') + std::string(151, 'b') + "tail");
    int fd = ::open((dir / "A.DAT").c_str(), O_RDONLY);
    RecordReader reader(fd);
    CardRecord r;
    ASSERT_EQ(reader.next(r), RecordReader::Status::Record);
    EXPECT_EQ(r.bytes(), std::string(151, 'a'));
    ASSERT_EQ(reader.next(r), RecordReader::Status::Record);
    // The four bytes of "tail" are too few for a 151-byte record, so they give End and not Failed.
    EXPECT_EQ(reader.next(r), RecordReader::Status::End);
    ::close(fd);
}

TEST(RecordReader, JoinsRecordsThatArriveInPieces) {
    // Each read of a packet socket returns one packet, so reads end inside records.
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
    std::string bytes;
    for (char c : {'a', 'b', 'c'}) bytes += std::string(kRecordSize, c);
    // With 151-byte records the 453 bytes go out as four packets of 100 and one of 53, so the
    // first record ends 51 bytes into the second packet. Everything is queued before the first
    // read, and closing the writing end is what lets the reader come to End.
    for (std::size_t at = 0; at < bytes.size(); at += 100) {
        std::string_view piece = std::string_view(bytes).substr(at, 100);
        ASSERT_EQ(::write(fds[1], piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
    }
    ::close(fds[1]);
    RecordReader reader(fds[0]);
    CardRecord r;
    for (char c : {'a', 'b', 'c'}) {
        ASSERT_EQ(reader.next(r), RecordReader::Status::Record);
        EXPECT_EQ(r.bytes(), std::string(kRecordSize, c));
    }
    EXPECT_EQ(reader.next(r), RecordReader::Status::End);
    ::close(fds[0]);
}

TEST(RecordReader, ReportsAReadFailure) {
    // A directory opens for reading, but read() on it fails with EISDIR, which gives a failure
    // without any special device.
    int fd = ::open(".", O_RDONLY | O_DIRECTORY);
    RecordReader reader(fd);
    CardRecord r;
    EXPECT_EQ(reader.next(r), RecordReader::Status::Failed);
    EXPECT_EQ(reader.error(), EISDIR);
    ::close(fd);
}

// A reader over a real file holding `bytes`.
struct StreamFixture {
    explicit StreamFixture(const std::string& bytes) : file(std::tmpfile()), reader(file) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        // Writing leaves the position at the end of the file. The rewind brings the reader to the
        // first byte, and C also requires a repositioning between writing and reading one stream.
        std::rewind(file);
    }
    ~StreamFixture() { std::fclose(file); }
    std::FILE* file;
    // Must stay declared after file: members are initialized in declaration order, and the reader
    // is built from that pointer.
    TextStreamReader reader;
};

TEST(TextStreamReader, AWholeRecordComesOutAtFullFieldWidths) {
    CardRecord r;
    r.setField(Field::Name, "SMITH");
    // The line feed is ordinary data and ends nothing: 12 characters and 28 blanks fill the 40 of
    // the field.
    r.setField(Field::Note, "NOTE\nWITH LF");
    StreamFixture s(std::string(r.bytes()));
    ASSERT_FALSE(s.reader.atEnd());
    auto fields = s.reader.readRecord();
    EXPECT_EQ(fields[0], "SMITH" + std::string(25, ' '));
    EXPECT_EQ(fields[6], "NOTE\nWITH LF" + std::string(28, ' '));
    EXPECT_TRUE(s.reader.atEnd());
}

TEST(TextStreamReader, EndOfFileMarkAndShortTailEndTheFields) {
    CardRecord r;
    // The literal is split because a hex escape takes every hex digit after it, so an unbroken
    // "\x1ACD" would be read as one escape.
    r.setField(Field::Name,
               "AB\x1A"
               "CD");
    StreamFixture mark(std::string(r.bytes()));
    auto fields = mark.reader.readRecord();
    EXPECT_EQ(fields[0], "AB");
    EXPECT_EQ(fields[1], "");
    EXPECT_TRUE(mark.reader.atEnd());

    // The 40 bytes fill the first field's 30 and leave 10 for the second, which comes out short
    // and without padding.
    StreamFixture tail(std::string(40, 'x'));
    fields = tail.reader.readRecord();
    EXPECT_EQ(fields[0], std::string(30, 'x'));
    EXPECT_EQ(fields[1], std::string(10, 'x'));
    EXPECT_EQ(fields[2], "");
    EXPECT_TRUE(tail.reader.atEnd());
}

TEST(TextStreamReader, ACarriageReturnStopsEveryFieldReadBeforeIt) {
    StreamFixture s("AB\rCD");
    auto fields = s.reader.readRecord();
    EXPECT_EQ(fields[0], "AB");
    EXPECT_EQ(fields[6], "");
    // The stop is not the end of the file: the carriage return is still the next character, with
    // "CD" behind it.
    EXPECT_FALSE(s.reader.atEnd());
    EXPECT_TRUE(s.reader.atCarriageReturn());
}

}  // namespace
}  // namespace quendle::cardfile
