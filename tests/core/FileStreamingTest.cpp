/*
 * Exercises reading through file stream references: opening, seeking, typed and bulk reads, views
 * of the buffer, and the file's attributes and times. The fixture gives a test its own folder and
 * captures what is reported, so a case usually writes a file, opens it, works on it and compares
 * the list of reports. The rule checked throughout is that a failed operation on a stream reports
 * once, releases the stream and clears the reference, while a success reports nothing. Sources
 * made for the test stand in for failures that a real file does not give on demand, and a child
 * process holds locks from outside.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FailingStream.h"
#include "FileStreamTestData.h"
#include "FileStreaming.h"
#include "TestSupport.h"

using namespace FileStreaming;
using streamtest::kBadOffset;
using streamtest::kOpenFailed;
using streamtest::kReadFailed;
using streamtest::kTooLarge;
using streamtest::pattern;
using veltrane::CapturingReportSink;
using veltrane::DialogType;
using veltrane::ScopedReportSink;

namespace {

using Bytes = std::vector<std::uint8_t>;

// GoogleTest makes a new object of this class for each test, so the folder and the captured
// reports are not carried over from one test to the next.
class FileStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X in place, so it needs a writable string. The folder name is
        // kept only once the folder has been made.
        std::string templ = ::testing::TempDir() + "veltrane-fs-XXXXXX";
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        m_dir = templ;
    }

    void TearDown() override
    {
        // Removes the folder with everything a test put into it, links and FIFOs included. The
        // result is ignored: a failed cleanup does not fail the test.
        const std::string command = "rm -rf '" + m_dir + "'";
        [[maybe_unused]] int rc = std::system(command.c_str());
    }

    // Makes a file with exactly these bytes and returns its path. The descriptor is closed before
    // the return, so it neither holds the file nor counts in the descriptor checks.
    std::string write(const std::string& name, const Bytes& bytes)
    {
        const std::string path = m_dir + "/" + name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_GE(fd, 0);
        std::size_t done = 0;
        // write may take fewer bytes than it was given, so the loop goes on from what is done. An
        // error ends it and leaves a short file, which the test then sees by its size or contents.
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
        return path;
    }

    // Copies by the string's length, so NUL bytes inside it reach the file. A test that needs them
    // must build the string with an explicit length.
    std::string write(const std::string& name, const std::string& bytes)
    {
        return write(name, Bytes(bytes.begin(), bytes.end()));
    }

    // The texts in the order they were reported. Comparing the whole list also checks that nothing
    // more was reported than expected.
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const auto& r : m_sink.reports)
            out.push_back(r.text);
        return out;
    }

    std::string m_dir;
    CapturingReportSink m_sink;
    // Declared after m_sink because members are made in order and destroyed in reverse: the sink
    // exists before the guard installs it and outlives the guard.
    ScopedReportSink m_guard{m_sink};
};

using Texts = std::vector<std::string>;

TEST_F(FileStreamTest, OpensAtPositionZeroWithTheFileSize)
{
    FileStreamRef s;
    ASSERT_TRUE(OpenFileStream(s, write("a.bin", pattern(1000))));
    ASSERT_TRUE(s);
    EXPECT_EQ(FileStreamSize(s), 1000);
    EXPECT_EQ(FileStreamPosition(s), 0);
    EXPECT_TRUE(m_sink.reports.empty());
}

TEST_F(FileStreamTest, SeekToSizeSucceedsThenOneByteReadFailsAndReleases)
{
    FileStreamRef s;
    ASSERT_TRUE(OpenFileStream(s, write("a.bin", pattern(10))));
    // An offset equal to the size is in range and means the end of the file. The first one refused
    // is size + 1, as the SeekOutside cases check.
    ASSERT_TRUE(SeekFileStream(s, 10));
    EXPECT_EQ(FileStreamPosition(s), 10);
    std::uint8_t b = 0;
    EXPECT_FALSE(ReadStreamByte(s, b));
    EXPECT_FALSE(s);
    EXPECT_EQ(texts(), Texts{kReadFailed});
    ReleaseFileStream(s); // harmless on the cleared reference
}

class SeekOutside : public FileStreamTest, public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(SeekOutside, FailsWithMessage2AndReleases)
{
    FileStreamRef s;
    ASSERT_TRUE(OpenFileStream(s, write("a.bin", pattern(10))));
    const std::int32_t offset = GetParam() == 0 ? 11 : GetParam(); // 0 stands for size + 1
    EXPECT_FALSE(SeekFileStream(s, offset));
    EXPECT_FALSE(s);
    EXPECT_EQ(texts(), Texts{kBadOffset});
}

// With the 10-byte file these become -1, 11, INT32_MIN and INT32_MAX: one step outside at either
// side, and the two extremes of the type.
INSTANTIATE_TEST_SUITE_P(Offsets, SeekOutside, ::testing::Values(-1, 0, INT32_MIN, INT32_MAX));

TEST_F(FileStreamTest, SeekWithinAndBackwardsReadsTheRightBytes)
{
    const Bytes data = pattern(300);
    FileStreamRef s;
    ASSERT_TRUE(OpenFileStream(s, write("a.bin", data)));
    // Jumps both ways through the 300 bytes. Reading at 299 leaves the position at 300, the end,
    // and the seek back to 0 must work from there.
    for (std::int32_t offset : {299, 0, 150, 10, 298}) {
        ASSERT_TRUE(SeekFileStream(s, offset));
        std::uint8_t b = 0;
        ASSERT_TRUE(ReadStreamByte(s, b));
        EXPECT_EQ(b, data[static_cast<std::size_t>(offset)]) << offset;
        EXPECT_EQ(FileStreamPosition(s), offset + 1);
    }
}

TEST_F(FileStreamTest, ZeroByteReadSucceedsAndKeepsThePosition)
{
    FileStreamRef s;
    ASSERT_TRUE(OpenFileStream(s, write("a.bin", pattern(10))));
    ASSERT_TRUE(SeekFileStream(s, 4));
    // With a count of zero the destination is not needed, so null is accepted. The second read
    // shows that the same holds at the end of the file, where one byte more would fail.
    EXPECT_TRUE(ReadFileStream(s, nullptr, 0));
    ASSERT_TRUE(SeekFileStream(s, 10));
    char unused = 0;
    EXPECT_TRUE(ReadFileStream(s, &unused, 0));
    EXPECT_EQ(FileStreamPosition(s), 10);
    EXPECT_TRUE(m_sink.reports.empty());
}

// A negative count used to be unchecked; it is a read that cannot be done.
TEST_F(FileStreamTest, NegativeCountFailsWithMessage4)
{
    FileStreamRef s;
    ASSERT_TRUE(OpenFileStream(s, write("a.bin", pattern(10))));
    char buffer[4];
    EXPECT_FALSE(ReadFileStream(s, buffer, -1));
    EXPECT_FALSE(s);
    EXPECT_EQ(texts(), Texts{kReadFailed});
}

TEST_F(FileStreamTest, ReadsWordsAndLongsLowByteFirst)
{
    FileStreamRef s;
    // The word takes 34 12 and gives 0x1234; the long takes 78 56 34 12 and gives 0x12345678. The
    // last byte is there so that the next word is one byte short.
    ASSERT_TRUE(OpenFileStream(s, write("a.bin", Bytes{0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xFF})));
    std::uint16_t w = 0;
    std::uint32_t l = 0;
    ASSERT_TRUE(ReadStreamWord(s, w));
    ASSERT_TRUE(ReadStreamLong(s, l));
    EXPECT_EQ(w, 0x1234);
    EXPECT_EQ(l, 0x12345678u);
    EXPECT_FALSE(ReadStreamWord(s, w)); // one byte left
    EXPECT_FALSE(s);
    EXPECT_EQ(texts(), Texts{kReadFailed});
}

TEST_F(FileStreamTest, FixedStringKeepsNulBytes)
{
    FileStreamRef s;
    // The length is given because a plain literal would end at its first NUL. The 0xFF after the
    // eight bytes shows where the next read starts.
    ASSERT_TRUE(OpenFileStream(s, write("a.bin", std::string("boot\0\0\0\0\xFF", 9))));
    std::string value;
    ASSERT_TRUE(ReadFixedString(s, value, 8));
    EXPECT_EQ(value.size(), 8u);
    EXPECT_EQ(value, std::string("boot\0\0\0\0", 8));
    // A count of zero succeeds and empties the string, and takes nothing from the file: the next
    // read still finds the 0xFF at offset 8.
    ASSERT_TRUE(ReadFixedString(s, value, 0));
    EXPECT_EQ(value, "");
    ASSERT_TRUE(ReadFixedString(s, value, 1));
    EXPECT_EQ(value, "\xFF");
}

TEST_F(FileStreamTest, FixedStringOfAll256BytesIsRead)
{
    FileStreamRef s;
    ASSERT_TRUE(OpenFileStream(s, write("a.bin", pattern(256))));
    std::string value;
    // 256 is the largest count accepted; 257 is among the refused counts below.
    ASSERT_TRUE(ReadFixedString(s, value, 256));
    const Bytes expected = pattern(256);
    EXPECT_EQ(value, std::string(expected.begin(), expected.end()));
}

TEST_F(FileStreamTest, FailedFixedStringLeavesTheDestinationUnchanged)
{
    FileStreamRef s;
    ASSERT_TRUE(OpenFileStream(s, write("a.bin", "abc")));
    std::string value = "keep";
    // Eight bytes are asked of three. The destination keeps its old value and does not receive the
    // part that could be read.
    EXPECT_FALSE(ReadFixedString(s, value, 8));
    EXPECT_EQ(value, "keep");
    EXPECT_FALSE(s);
    EXPECT_EQ(texts(), Texts{kReadFailed});
}

// A count beyond the 256-byte string would overrun the string buffer.
class FixedStringCountOutOfRange : public FileStreamTest, public ::testing::WithParamInterface<int> {};

TEST_P(FixedStringCountOutOfRange, FailsWithMessage4AndReleases)
{
    FileStreamRef s;
    // The file is long enough for 257 bytes, so that case fails by the limit on the count and not
    // by the end of the file.
    ASSERT_TRUE(OpenFileStream(s, write("a.bin", pattern(1000))));
    std::string value = "keep";
    EXPECT_FALSE(ReadFixedString(s, value, GetParam()));
    EXPECT_EQ(value, "keep");
    EXPECT_FALSE(s);
    EXPECT_EQ(texts(), Texts{kReadFailed});
}

INSTANTIATE_TEST_SUITE_P(Counts, FixedStringCountOutOfRange, ::testing::Values(-1, 257, INT_MAX));

// One call of ReadZString: the file's bytes, the limit, and what must be true of the result, the
// string and the position.
struct ZCase {
    const char* label;
    std::string bytes;
    // 0 selects the call without a limit argument; it is not passed on as a limit of zero.
    std::uint32_t limit;
    bool ok;
    // Checked after a failure too. Unlike ReadFixedString, a failed read here replaces the old
    // value with the characters read before the file ended, or with nothing for an empty file.
    std::string expected;
    std::int32_t position; // after success
};

class ZString : public FileStreamTest, public ::testing::WithParamInterface<ZCase> {};

TEST_P(ZString, ReadsUpToNulOrLimit)
{
    const ZCase& c = GetParam();
    FileStreamRef s;
    ASSERT_TRUE(OpenFileStream(s, write("z.bin", c.bytes)));
    std::string value = "old";
    const bool ok = c.limit == 0 ? ReadZString(s, value) : ReadZString(s, value, c.limit);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(value, c.expected);
    if (c.ok) {
        ASSERT_TRUE(s);
        EXPECT_EQ(FileStreamPosition(s), c.position);
        EXPECT_TRUE(m_sink.reports.empty());
    } else {
        EXPECT_FALSE(s);
        EXPECT_EQ(texts(), Texts{kReadFailed});
    }
}

// A NUL is consumed but not stored: "A", NUL, "B" gives "A" and position 2. A limit stops the read
// without needing a NUL, so "ABC" with limit 2 gives "AB" and leaves the C unread. For the same
// reason "AB" succeeds with limit 2 at the very end of the file, while limit 3 needs one more byte
// and fails.
INSTANTIATE_TEST_SUITE_P(Cases, ZString,
                         ::testing::Values(ZCase{"nul_ends", std::string("AB\0X", 4), 0, true, "AB", 3},
                                           ZCase{"end_of_file_before_nul", "AB", 0, false, "AB", 0},
                                           ZCase{"limit_2_stops_on_C", std::string("ABC\0", 4), 2, true, "AB", 2},
                                           ZCase{"limit_3_nul_first", std::string("A\0B", 3), 3, true, "A", 2},
                                           ZCase{"empty_string", std::string("\0A", 2), 0, true, "", 1},
                                           ZCase{"limit_1_on_nul", std::string("\0A", 2), 1, true, "", 1},
                                           ZCase{"limit_reached_at_end_of_file", "AB", 2, true, "AB", 2},
                                           ZCase{"end_of_file_before_limit", "AB", 3, false, "AB", 0},
                                           ZCase{"empty_file", "", 0, false, "", 0},
                                           ZCase{"high_bytes_kept", std::string("\xFF\x80\x01\0", 4), 0, true,
                                                 "\xFF\x80\x01", 4}),
                         [](const ::testing::TestParamInfo<ZCase>& p) { return std::string(p.param.label); });

TEST_F(FileStreamTest, MissingFileFailsWithMessage1AndLeavesTheReferenceUnset)
{
    FileStreamRef s;
    EXPECT_FALSE(OpenFileStream(s, m_dir + "/missing.trd"));
    EXPECT_FALSE(s);
    EXPECT_EQ(texts(), Texts{kOpenFailed});
    EXPECT_FALSE(FileExists(m_dir + "/missing.trd")); // nothing was created
}

TEST_F(FileStreamTest, FolderAndEmptyNameFailWithMessage1)
{
    FileStreamRef s;
    EXPECT_FALSE(OpenFileStream(s, m_dir));
    EXPECT_FALSE(s);
    EXPECT_FALSE(OpenFileStream(s, ""));
    EXPECT_FALSE(s);
    // Two reports, one for each attempt: a reference left unset by a failed open can be used for
    // the next one.
    EXPECT_EQ(texts(), (Texts{kOpenFailed, kOpenFailed}));
}

// The reports keep their texts; the system's reason for a failed open is there for who asks.
TEST_F(FileStreamTest, TheSystemsReasonForAFailedOpenIsKept)
{
    FileStreamRef s;
    EXPECT_FALSE(OpenFileStream(s, m_dir + "/missing.trd"));
    // Read straight after the failed call, because every later open or FileExists sets the value
    // anew.
    EXPECT_EQ(LastSystemError(), ENOENT);
    EXPECT_EQ(SystemErrorText(LastSystemError()), std::strerror(ENOENT));
    EXPECT_FALSE(OpenFileStream(s, m_dir));
    EXPECT_EQ(LastSystemError(), EISDIR);
    EXPECT_FALSE(FileExists(m_dir + "/missing.trd"));
    EXPECT_EQ(LastSystemError(), ENOENT);
    // FileExists answers false for a folder, and the error tells this apart from a missing file:
    // EISDIR here, ENOENT above.
    EXPECT_FALSE(FileExists(m_dir));
    EXPECT_EQ(LastSystemError(), EISDIR);

    const std::string path = write("there.trd", pattern(10));
    EXPECT_TRUE(FileExists(path));
    EXPECT_EQ(LastSystemError(), 0);
    EXPECT_TRUE(OpenFileStream(s, path));
    EXPECT_EQ(LastSystemError(), 0) << "a success clears the reason of an earlier failure";
    ReleaseFileStream(s);

    // A FIFO is refused by the stream's own check: the system gave no reason.
    const std::string fifo = m_dir + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_FALSE(OpenFileStream(s, fifo));
    EXPECT_EQ(LastSystemError(), 0);

    // The superuser is not stopped by permission bits, so the refusal can be provoked only when
    // the test runs as an ordinary user.
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(path.c_str(), 0), 0);
        EXPECT_FALSE(OpenFileStream(s, path));
        EXPECT_EQ(LastSystemError(), EACCES);
    }
    // The failed opens are the missing file, the folder and the FIFO, which makes 3, and the
    // unreadable file makes 4 where it was tried. The FileExists calls add none, though they
    // failed too.
    EXPECT_EQ(texts().size(), ::geteuid() != 0 ? 4u : 3u) << "the texts of the reports are as they were";
    for (const std::string& text : texts())
        EXPECT_EQ(text, kOpenFailed);
}

// Opening a FIFO used to wait for a writer forever; it is no image and is refused at once.
TEST_F(FileStreamTest, FifoIsRefusedWithoutWaiting)
{
    const std::string path = m_dir + "/pipe";
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    FileStreamRef s;
    EXPECT_FALSE(OpenFileStream(s, path));
    EXPECT_FALSE(s);
    EXPECT_EQ(texts(), Texts{kOpenFailed});
}

TEST_F(FileStreamTest, OpenNeverTruncatesOrChangesTheFile)
{
    const Bytes data = pattern(500);
    const std::string path = write("a.bin", data);
    {
        // The inner block releases the stream before the size is taken, so the check covers
        // closing as well as opening.
        FileStreamRef s;
        ASSERT_TRUE(OpenFileStream(s, path));
    }
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 500);
}

// Runs a child process that takes a lock on the file and keeps it until told to stop.
class LockingChild {
public:
    // Two pipes join parent and child: one brings back a 'y' or 'n' once the lock was tried, the
    // other keeps the child waiting. The constructor returns only after the answer, so a test that
    // finds locked() true knows that the lock is held. If a pipe or the fork fails, locked() stays
    // false.
    LockingChild(const std::string& path, int operation)
    {
        int ready[2];
        int stop[2];
        if (::pipe(ready) != 0 || ::pipe(stop) != 0)
            return;
        m_pid = ::fork();
        // The child closes the ends it does not use. Its own copy of the stop pipe's write end
        // matters most: while that was open, the read below would never see the end of the pipe.
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(stop[1]);
            const int fd = ::open(path.c_str(), operation == LOCK_EX ? O_RDWR : O_RDONLY);
            // The lock belongs to this open file, so the descriptor stays open until the child
            // exits.
            char ok = (fd >= 0 && ::flock(fd, operation) == 0) ? 'y' : 'n';
            [[maybe_unused]] ssize_t w = ::write(ready[1], &ok, 1);
            char c;
            // Nothing is ever written to this pipe: the read returns when the parent closes its
            // end. The child then leaves by _exit, which skips the exit handlers and buffered
            // output inherited from the test program.
            [[maybe_unused]] ssize_t r = ::read(stop[0], &c, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(stop[0]);
        m_stop = stop[1];
        char ok = 'n';
        // If the child ends without an answer, the read gives 0 bytes, because the parent has
        // closed its own write end, and the lock counts as not taken.
        m_locked = ::read(ready[0], &ok, 1) == 1 && ok == 'y';
        ::close(ready[0]);
    }

    ~LockingChild() { stop(); }

    // Closing the pipe lets the child exit, and its exit drops the lock. Waiting for it makes sure
    // that the lock is gone when this returns, so a test may open the file at once. Both members
    // are set back to -1, so the destructor can call it again after a test did.
    void stop()
    {
        if (m_stop >= 0) {
            ::close(m_stop);
            m_stop = -1;
        }
        if (m_pid > 0) {
            int status = 0;
            ::waitpid(m_pid, &status, 0);
            m_pid = -1;
        }
    }

    bool locked() const { return m_locked; }

private:
    pid_t m_pid = -1;
    int m_stop = -1;
    bool m_locked = false;
};

TEST_F(FileStreamTest, FileLockedByAWriterInAnotherProcessFailsWithMessage1)
{
    const std::string path = write("a.bin", pattern(10));
    LockingChild writer(path, LOCK_EX);
    ASSERT_TRUE(writer.locked());
    FileStreamRef s;
    EXPECT_FALSE(OpenFileStream(s, path));
    EXPECT_FALSE(s);
    EXPECT_EQ(texts(), Texts{kOpenFailed});

    // The same open succeeds once the child is gone, which shows that the lock was the reason for
    // the refusal.
    writer.stop();
    EXPECT_TRUE(OpenFileStream(s, path));
}

TEST_F(FileStreamTest, OtherReadersMayShareTheFile)
{
    const std::string path = write("a.bin", pattern(10));
    // A shared lock from another process does not keep the stream out, and two streams in this
    // process can hold the file together.
    LockingChild reader(path, LOCK_SH);
    ASSERT_TRUE(reader.locked());
    FileStreamRef first;
    FileStreamRef second;
    EXPECT_TRUE(OpenFileStream(first, path));
    EXPECT_TRUE(OpenFileStream(second, path));
    EXPECT_TRUE(m_sink.reports.empty());
}

TEST_F(FileStreamTest, AnOpenStreamKeepsACooperatingWriterOut)
{
    const std::string path = write("a.bin", pattern(10));
    // Opened apart from the stream, so it has a lock of its own: flock locks conflict between
    // separate opens of a file even within one process.
    const int writer = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    {
        FileStreamRef s;
        ASSERT_TRUE(OpenFileStream(s, path));
        // LOCK_NB makes flock fail at once and not wait for the stream, which would never let go
        // inside this block. After the block the same call succeeds.
        EXPECT_NE(::flock(writer, LOCK_EX | LOCK_NB), 0);
    }
    EXPECT_EQ(::flock(writer, LOCK_EX | LOCK_NB), 0);
    ::close(writer);
}

TEST_F(FileStreamTest, BufferedReadsReturnTheRightBytesAcrossBufferBoundaries)
{
    const std::size_t size = 200 * 1024;
    const Bytes data = pattern(size);
    FileStreamRef s;
    ASSERT_TRUE(OpenFileStream(s, write("big.bin", data)));
    ASSERT_EQ(FileStreamSize(s), static_cast<std::int32_t>(size));

    // Chunks of awkward sizes that straddle every 64 KiB boundary, and reads larger than a buffer.
    const std::int32_t chunks[] = {1, 7, 65521, 3, 2, 70000, 65536, 13, 1000};
    std::size_t offset = 0;
    Bytes got;
    // The first five chunks add up to 65534, so the read of 70000 begins two bytes before the 64
    // KiB boundary and ends at 135534, past the second one. The read of 65536 crosses the third at
    // 196608. The total of 202083 stays within the 204800 bytes.
    for (std::int32_t chunk : chunks) {
        got.assign(static_cast<std::size_t>(chunk), 0);
        ASSERT_TRUE(ReadFileStream(s, got.data(), chunk)) << offset;
        ASSERT_TRUE(std::equal(got.begin(), got.end(), data.begin() + static_cast<std::ptrdiff_t>(offset))) << offset;
        offset += static_cast<std::size_t>(chunk);
        ASSERT_EQ(FileStreamPosition(s), static_cast<std::int32_t>(offset));
    }

    // Byte by byte over a boundary, after seeking back and forth.
    for (std::size_t start : {std::size_t{65530}, std::size_t{131060}, std::size_t{10}, size - 20}) {
        ASSERT_TRUE(SeekFileStream(s, static_cast<std::int32_t>(start)));
        // From 65530 the twenty bytes cross 65536, and from 131060 they cross 131072. The last
        // start, size - 20, runs up to the final byte, and the minimum keeps the loop inside the
        // file.
        for (std::size_t i = start; i < std::min(size, start + 20); ++i) {
            std::uint8_t b = 0;
            ASSERT_TRUE(ReadStreamByte(s, b));
            ASSERT_EQ(b, data[i]) << i;
        }
    }

    // The whole file at once, then nothing more.
    ASSERT_TRUE(SeekFileStream(s, 0));
    got.assign(size, 0);
    ASSERT_TRUE(ReadFileStream(s, got.data(), static_cast<std::int32_t>(size)));
    EXPECT_EQ(got, data);
    std::uint8_t b = 0;
    // The position is at the end after the full read, so one byte more must fail although the read
    // before it succeeded.
    EXPECT_FALSE(ReadStreamByte(s, b));
    EXPECT_FALSE(s);
    EXPECT_EQ(texts(), Texts{kReadFailed});
}

TEST_F(FileStreamTest, ReadPastTheEndFailsWithoutConsumingAndReleases)
{
    FileStreamRef s;
    ASSERT_TRUE(OpenFileStream(s, write("a.bin", pattern(100))));
    ASSERT_TRUE(SeekFileStream(s, 90));
    // From position 90 ten bytes remain, and eleven are asked: the smallest count that does not
    // fit.
    char buffer[11];
    EXPECT_FALSE(ReadFileStream(s, buffer, 11));
    EXPECT_FALSE(s);
    EXPECT_EQ(texts(), Texts{kReadFailed});
}

class ReadFailure : public FileStreamTest, public ::testing::WithParamInterface<std::int32_t> {};

// A read that fails in the middle of the file must report, release the stream and clear the reference.
TEST_P(ReadFailure, ReadFailingMidFileReportsAndReleases)
{
    const Bytes bytes = pattern(200 * 1024);
    // This source fails once a read needs the byte at offset 100000, although the stream's size
    // says that more bytes follow.
    FileStreamRef s = testsupport::failingStream(bytes, 100000);
    // This read stops ten bytes before the failure point. The smallest second count, 11, then
    // needs the bytes 99990 to 100000 and just touches the failing one.
    Bytes got(99990);
    ASSERT_TRUE(ReadFileStream(s, got.data(), 99990)); // everything before the failure point reads
    EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin()));
    got.assign(static_cast<std::size_t>(GetParam()), 0);
    EXPECT_FALSE(ReadFileStream(s, got.data(), GetParam()));
    EXPECT_FALSE(s);
    EXPECT_EQ(texts(), Texts{kReadFailed});
}

// Small reads go through the buffer, large ones straight to the caller.
INSTANTIATE_TEST_SUITE_P(Counts, ReadFailure, ::testing::Values(11, 50000, 100000));

// A source that gives fewer bytes than asked, a few at a time, is read on until the count is met.
TEST_F(FileStreamTest, ShortReadsOfTheSourceAddUp)
{
    // A source that hands out at most three bytes a call, so that one request for a full buffer
    // takes many calls.
    class Trickle : public StreamSource {
    public:
        explicit Trickle(Bytes bytes) : m_bytes(std::move(bytes)) {}
        std::int64_t readAt(std::int64_t offset, std::uint8_t* destination, std::int64_t count) override
        {
            // The smallest of the count, 3 and what is left. At offset 102399 of 102400 bytes it
            // gives 1, and at the end 0.
            const std::int64_t n =
                std::min<std::int64_t>({count, 3, static_cast<std::int64_t>(m_bytes.size()) - offset});
            std::memcpy(destination, m_bytes.data() + offset, static_cast<std::size_t>(n));
            return n;
        }
        bool information(TFileInformation&) override { return false; }

    private:
        Bytes m_bytes;
    };
    const Bytes bytes = pattern(100 * 1024);
    // The stream takes over the source and is told the size separately; it must match the bytes
    // the source holds.
    FileStreamRef s = MakeFileStream(std::make_unique<Trickle>(bytes), static_cast<std::int32_t>(bytes.size()));
    Bytes got(bytes.size());
    ASSERT_TRUE(ReadFileStream(s, got.data(), 70000));
    // The remaining 32400 bytes. Starting where the first read ended shows that the position was
    // right after a read pieced together from threes.
    ASSERT_TRUE(ReadFileStream(s, got.data() + 70000, static_cast<std::int32_t>(bytes.size()) - 70000));
    EXPECT_EQ(got, bytes);
    EXPECT_TRUE(m_sink.reports.empty());
}

TEST_F(FileStreamTest, InformationThatCannotBeHadReportsAndReleases)
{
    FileStreamRef s = testsupport::streamWithoutInformation(pattern(10));
    // The message is compared letter for letter, its carriage returns included.
    TFileInformation info;
    EXPECT_FALSE(GetStreamFileInformation(s, info));
    EXPECT_FALSE(s);
    EXPECT_EQ(texts(), Texts{"Unit 'FileStreaming' reports exception. Message ID: #003\r\r"
                             "Causon: GetFileInformationByHandle instruction failed."});
}

// A view shows the buffered bytes from the position on and moves nothing: readers walk it in
// place and seek past what they used.
TEST_F(FileStreamTest, ViewShowsTheBufferedBytesFromThePosition)
{
    const Bytes bytes = pattern(150 * 1024);
    FileStreamRef s;
    ASSERT_TRUE(OpenFileStream(s, write("big.bin", bytes)));
    // Covers the start, the last byte before the 64 KiB boundary, the boundary itself and the last
    // byte of the file, where the view can be one byte at most.
    for (const std::int32_t at : {0, 1000, 65535, 65536, 140000, 150 * 1024 - 1}) {
        ASSERT_TRUE(SeekFileStream(s, at));
        const std::uint8_t* data = nullptr;
        std::int32_t available = 0;
        ASSERT_TRUE(ViewFileStream(s, data, available)) << at;
        ASSERT_GT(available, 0) << at;
        // How much a view shows is left open; it must be at least one byte before the end and must
        // not reach past the file.
        EXPECT_LE(at + available, 150 * 1024) << at;
        EXPECT_EQ(FileStreamPosition(s), at);
        EXPECT_TRUE(std::equal(data, data + available, bytes.begin() + at)) << at;
    }
    ASSERT_TRUE(SeekFileStream(s, 150 * 1024));
    const std::uint8_t* data = nullptr;
    // Starts at -1 so that the 0 expected below can only have been set by the call.
    std::int32_t available = -1;
    EXPECT_TRUE(ViewFileStream(s, data, available));
    EXPECT_EQ(available, 0); // the end of the file is no failure
    EXPECT_TRUE(s);
    EXPECT_TRUE(m_sink.reports.empty());
}

TEST_F(FileStreamTest, ViewThatCannotReadReportsAndReleases)
{
    // Failing from offset 0 makes the very first fill of the buffer fail.
    FileStreamRef s = testsupport::failingStream(pattern(1000), 0);
    const std::uint8_t* data = nullptr;
    std::int32_t available = 0;
    EXPECT_FALSE(ViewFileStream(s, data, available));
    EXPECT_FALSE(s);
    EXPECT_EQ(texts(), Texts{kReadFailed});
    // Cleared so that the report of the second call, on the reference the first one cleared, is
    // checked by itself.
    m_sink.reports.clear();
    EXPECT_FALSE(ViewFileStream(s, data, available)); // an unset reference
    EXPECT_EQ(texts(), Texts{kReadFailed});
}

TEST_F(FileStreamTest, NoDescriptorIsLeakedOnAnyPath)
{
    const std::string path = write("a.bin", pattern(100));
    // Counted after the file was written and closed, so a difference at the end can come only from
    // the streams.
    const int before = testsupport::openDescriptorCount();
    {
        FileStreamRef s;
        ASSERT_TRUE(OpenFileStream(s, path));
        ReleaseFileStream(s);
        ASSERT_TRUE(OpenFileStream(s, path));
        ASSERT_TRUE(OpenFileStream(s, path)); // a second open releases the first stream
        ASSERT_TRUE(SeekFileStream(s, 100));
        std::uint8_t b = 0;
        // Reading at the end fails and must close the file by itself: nothing here releases the
        // stream before the next open.
        EXPECT_FALSE(ReadStreamByte(s, b));
        ASSERT_TRUE(OpenFileStream(s, path));
        EXPECT_FALSE(SeekFileStream(s, -1));
        EXPECT_FALSE(OpenFileStream(s, m_dir));
        EXPECT_FALSE(OpenFileStream(s, m_dir + "/missing"));
        // Left open on purpose: the end of the block must close it.
        ASSERT_TRUE(OpenFileStream(s, path));
    }
    EXPECT_EQ(testsupport::openDescriptorCount(), before);
}

TEST_F(FileStreamTest, NoDescriptorIsLeakedWhenALockedFileIsRefused)
{
    const std::string path = write("a.bin", pattern(10));
    LockingChild writer(path, LOCK_EX);
    ASSERT_TRUE(writer.locked());
    // Counted after the child was started, because the parent keeps an end of the stop pipe open
    // for as long as the child waits.
    const int before = testsupport::openDescriptorCount();
    FileStreamRef s;
    EXPECT_FALSE(OpenFileStream(s, path));
    // Trying the lock takes an open descriptor, so the refusal has to close it again.
    EXPECT_EQ(testsupport::openDescriptorCount(), before);
}

// Sizes and offsets are 32-bit signed: a file of 2 GiB would overflow them and is refused at open.
TEST_F(FileStreamTest, FileOf2GiBIsRefusedWithMessage6)
{
    const std::string path = write("huge.bin", Bytes{});
    // 0x80000000 is INT32_MAX + 1, the first size that does not fit. Extending an empty file
    // leaves a hole, so the 2 GiB take no real space where sparse files are supported.
    ASSERT_EQ(::truncate(path.c_str(), 0x80000000LL), 0) << "sparse files not supported here";
    const int before = testsupport::openDescriptorCount();
    FileStreamRef s;
    EXPECT_FALSE(OpenFileStream(s, path));
    EXPECT_FALSE(s);
    EXPECT_EQ(texts(), Texts{kTooLarge});
    EXPECT_EQ(testsupport::openDescriptorCount(), before);
}

TEST_F(FileStreamTest, FileOneByteShortOf2GiBOpensAndSeeksToItsEnd)
{
    const std::string path = write("largest.bin", Bytes{});
    // 0x7FFFFFFF is INT32_MAX, the largest size that every offset and position can still express.
    ASSERT_EQ(::truncate(path.c_str(), 0x7FFFFFFFLL), 0) << "sparse files not supported here";
    FileStreamRef s;
    ASSERT_TRUE(OpenFileStream(s, path));
    EXPECT_EQ(FileStreamSize(s), INT32_MAX);
    // Leaves exactly the two bytes of one word. They come from the hole and read as zero, so the
    // variable starts at 0xFFFF to show that it was written.
    ASSERT_TRUE(SeekFileStream(s, INT32_MAX - 2));
    std::uint16_t w = 0xFFFF;
    ASSERT_TRUE(ReadStreamWord(s, w));
    EXPECT_EQ(w, 0);
    EXPECT_EQ(FileStreamPosition(s), INT32_MAX);
    // At INT32_MAX one more byte has to be refused without the position plus the count
    // overflowing.
    std::uint8_t b = 0;
    EXPECT_FALSE(ReadStreamByte(s, b));
    EXPECT_EQ(texts(), Texts{kReadFailed});
}

// The expected file time of a Unix time: seconds moved from 1970 back to 1601, then counted in
// ticks of 100 nanoseconds. The division cuts the remainder, so 123456789 ns become 1234567 ticks.
std::uint64_t fileTimeOf(const struct timespec& t)
{
    return (static_cast<std::uint64_t>(t.tv_sec) + 11644473600ULL) * 10000000ULL +
           static_cast<std::uint64_t>(t.tv_nsec) / 100;
}

TEST_F(FileStreamTest, InformationMatchesStat)
{
    const std::string path = write("a.bin", pattern(1234));
    // 2001-02-03 04:05:06.789 UTC written, 2002-03-04 05:06:07.1234567 UTC read.
    struct timespec times[2] = {{1015218367, 123456789}, {981173106, 789000000}};
    // utimensat takes the access time first and the write time second.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    // The second name for the file is what makes the link count 2.
    ASSERT_EQ(::link(path.c_str(), (m_dir + "/link.bin").c_str()), 0);

    FileStreamRef s;
    ASSERT_TRUE(OpenFileStream(s, path));
    TFileInformation info;
    ASSERT_TRUE(GetStreamFileInformation(s, info));
    EXPECT_TRUE(s);

    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Worked out from the constants as well as from stat below, so an error shared with stat's
    // path would show. 789000000 ns are 7890000 ticks.
    EXPECT_EQ(info.LastWriteTime, (981173106ULL + 11644473600ULL) * 10000000ULL + 7890000ULL);
    EXPECT_EQ(info.LastAccessTime, (1015218367ULL + 11644473600ULL) * 10000000ULL + 1234567ULL);
    EXPECT_EQ(info.LastWriteTime, fileTimeOf(st.st_mtim));
    EXPECT_EQ(info.FileSize, 1234u);
    EXPECT_EQ(info.NumberOfLinks, 2u);
    EXPECT_EQ(info.FileIndex, static_cast<std::uint64_t>(st.st_ino));
    EXPECT_EQ(info.Attributes, 0u);
    // Not every file system records when a file was made. Where it does, the time is the moment
    // this test wrote the file, which setting the other dates does not change; where it does not,
    // the field must be 0.
    if (info.HasCreationTime) {
        EXPECT_GT(info.CreationTime, fileTimeOf(st.st_mtim)); // born now, long after the date we set
    } else {
        EXPECT_EQ(info.CreationTime, 0u);
    }
    EXPECT_TRUE(m_sink.reports.empty());
}

struct AttributeCase {
    const char* label;
    const char* name;
    mode_t mode;
    // 0x01 marks a file as read-only and 0x02 as hidden; a file can have both, which gives 0x03.
    std::uint32_t expected;
};

class Attributes : public FileStreamTest, public ::testing::WithParamInterface<AttributeCase> {};

TEST_P(Attributes, FollowPermissionsAndDotNames)
{
    const std::string path = write(GetParam().name, pattern(10));
    // Set after the file was written: a mode without the write bit would stand in the way, and
    // chmod is not subject to the umask.
    ASSERT_EQ(::chmod(path.c_str(), GetParam().mode), 0);
    FileStreamRef s;
    ASSERT_TRUE(OpenFileStream(s, path));
    TFileInformation info;
    ASSERT_TRUE(GetStreamFileInformation(s, info));
    EXPECT_EQ(info.Attributes, GetParam().expected); // never the archive bit 0x20
}

// The owner's write bit decides: 0464 lets the group write and still counts as read-only. A
// leading dot makes a file hidden whatever its mode.
INSTANTIATE_TEST_SUITE_P(Cases, Attributes,
                         ::testing::Values(AttributeCase{"writable", "plain.trd", 0644, 0x00},
                                           AttributeCase{"read_only", "ro.trd", 0444, 0x01},
                                           AttributeCase{"group_write_only", "gw.trd", 0464, 0x01},
                                           AttributeCase{"dot_file", ".hidden.trd", 0644, 0x02},
                                           AttributeCase{"read_only_dot_file", ".both.trd", 0400, 0x03}),
                         [](const ::testing::TestParamInfo<AttributeCase>& p) { return std::string(p.param.label); });

TEST_F(FileStreamTest, OperationsOnAnUnsetReferenceReportAndFail)
{
    FileStreamRef s;
    std::uint8_t b = 0;
    TFileInformation info;
    EXPECT_FALSE(SeekFileStream(s, 0));
    EXPECT_FALSE(ReadStreamByte(s, b));
    EXPECT_FALSE(GetStreamFileInformation(s, info));
    // Size and position are plain queries: without a stream they give 0 and report nothing, so the
    // three calls above account for all the reports.
    EXPECT_EQ(FileStreamSize(s), 0);
    EXPECT_EQ(FileStreamPosition(s), 0);
    ASSERT_EQ(m_sink.reports.size(), 3u);
    EXPECT_EQ(m_sink.reports[0].text, kBadOffset);
    EXPECT_EQ(m_sink.reports[1].text, kReadFailed);
    EXPECT_EQ(m_sink.reports[2].text, "Unit 'FileStreaming' reports exception. Message ID: #003\r\r"
                                      "Causon: GetFileInformationByHandle instruction failed.");
    for (const auto& r : m_sink.reports)
        EXPECT_EQ(r.kind, DialogType::Error);
}

// A FIFO or a device named as an image is there: finding it is FileExists's part, and refusing
// it with message 1 is OpenFileStream's.
TEST_F(FileStreamTest, FileExistsForAnythingButAFolder)
{
    const std::string file = write("a.bin", pattern(1));
    const std::string fifo = m_dir + "/pipe.tap";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string device = m_dir + "/null.trd";
    ASSERT_EQ(::symlink("/dev/null", device.c_str()), 0);
    const std::string dangling = m_dir + "/dangling.trd";
    // Links are followed. This one leads nowhere and counts as missing, and the one to the folder
    // below counts as a folder.
    ASSERT_EQ(::symlink((m_dir + "/nowhere").c_str(), dangling.c_str()), 0);
    const std::string linkedFolder = m_dir + "/folder.trd";
    ASSERT_EQ(::symlink(m_dir.c_str(), linkedFolder.c_str()), 0);

    struct Case {
        std::string path;
        bool exists;
    };
    for (const Case& c :
         {Case{file, true}, Case{fifo, true}, Case{device, true}, Case{m_dir, false}, Case{linkedFolder, false},
          Case{dangling, false}, Case{m_dir + "/missing", false}, Case{"", false}}) {
        EXPECT_EQ(FileExists(c.path), c.exists) << c.path;
    }
    // Asking whether a file exists reports nothing, also when the answer is false.
    EXPECT_TRUE(m_sink.reports.empty());
    FileStreamRef s;
    EXPECT_FALSE(OpenFileStream(s, device));
    EXPECT_EQ(texts(), Texts{kOpenFailed});
}

struct UnixTimeCase {
    const char* label;
    std::int64_t seconds;
    std::int64_t nanoseconds;
    // Ticks of 100 nanoseconds since 1601, or kNone. Half a second before 1970 is given as second
    // -1 plus 500000000 ns, which is 5000000 ticks below the epoch's value.
    std::uint64_t expected;
};

class UnixTimes : public ::testing::TestWithParam<UnixTimeCase> {};

TEST_P(UnixTimes, BecomeFileTimesWhereAFileTimeCanHoldThem)
{
    // The extreme seconds in the table need the range check to come before the sum: adding the
    // seconds from 1601 to 1970 to INT64_MAX would overflow.
    EXPECT_EQ(UnixTimeToFileTime(GetParam().seconds, GetParam().nanoseconds), GetParam().expected);
}

constexpr std::uint64_t kNone = UnrepresentableFileTime;
constexpr std::int64_t kEpoch = 11644473600;            // seconds from 1601 to 1970
// 2^63 - 1 ticks are 922337203685 seconds and 4775807 ticks. So 477580700 ns in this second is the
// last time that fits, and 477580800 ns, one tick more, does not.
constexpr std::int64_t kLatest = 922337203685 - kEpoch; // 30828-09-14 02:48:05 UTC, the second of 2^63 - 1

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, UnixTimes, ::testing::Values(
    UnixTimeCase{"unix_epoch",           0, 0, 116444736000000000ull},
    UnixTimeCase{"nanoseconds_in_ticks", 0, 999999999, 116444736009999999ull},
    UnixTimeCase{"before_1970",          -1, 500000000, 116444735995000000ull},
    UnixTimeCase{"first_second_of_1601", -kEpoch, 0, 0},
    UnixTimeCase{"before_1601",          -kEpoch - 1, 999999999, kNone},
    UnixTimeCase{"year_1336",            -20000000000, 0, kNone},
    UnixTimeCase{"last_tick",            kLatest, 477580700, 0x7FFFFFFFFFFFFFFFull},
    UnixTimeCase{"past_63_bits",         kLatest, 477580800, kNone},
    UnixTimeCase{"second_past_63_bits",  kLatest + 1, 0, kNone},
    UnixTimeCase{"year_318857",          9999999999999, 0, kNone}, // touch -d @9999999999999
    UnixTimeCase{"largest_seconds",      INT64_MAX, 999999999, kNone},
    UnixTimeCase{"smallest_seconds",     INT64_MIN, 0, kNone},
    UnixTimeCase{"negative_nanoseconds", 0, -1, kNone},
    UnixTimeCase{"a_whole_second_of_nanoseconds", 0, 1000000000, kNone}),
    [](const ::testing::TestParamInfo<UnixTimeCase>& p) { return std::string(p.param.label); });
// clang-format on

TEST_F(FileStreamTest, TimesNoFileTimeCanHoldAreGivenAsUnrepresentable)
{
    // May be the test's own folder or one elsewhere, and is empty when no file system at hand
    // keeps such times; the test is then skipped and not failed.
    const std::string folder = testsupport::folderKeepingFarTimes(m_dir);
    if (folder.empty())
        GTEST_SKIP() << "no file system here keeps times before 1901 or after 2446";
    const std::string path = folder + "/far.trd";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // The access time lies before 1601 and the write time past 63 bits of ticks, so both ends of
    // the range are tried on one file.
    struct timespec times[2] = {{-20000000000, 0}, {9999999999999, 0}}; // 1336 read, 318857 written
    ASSERT_EQ(::futimens(fd, times), 0);
    ::close(fd);

    FileStreamRef s;
    TFileInformation info;
    // The outcome is kept and asserted only after the cleanup. An ASSERT here would return early
    // and leave the file behind, since TearDown removes nothing outside m_dir.
    const bool opened = OpenFileStream(s, path) && GetStreamFileInformation(s, info);
    s.reset();
    ::unlink(path.c_str());
    // A folder outside the test's own is removed here; m_dir itself is left for TearDown.
    if (folder != m_dir)
        ::rmdir(folder.c_str());
    ASSERT_TRUE(opened);
    EXPECT_EQ(info.LastAccessTime, UnrepresentableFileTime);
    EXPECT_EQ(info.LastWriteTime, UnrepresentableFileTime);
    EXPECT_TRUE(m_sink.reports.empty());
}

} // namespace
