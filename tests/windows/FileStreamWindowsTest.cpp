// The Win32 file stream: write sharing denied while it is open and given back when it goes,
// reads and seeks at the offsets asked for, the by-handle facts of the file, and what it
// refuses to open.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "FileStreamTestData.h"
#include "FileStreaming.h"
#include "WindowsTestSupport.h"

using namespace FileStreaming;
using streamtest::kBadOffset;
using streamtest::kOpenFailed;
using streamtest::kReadFailed;
using streamtest::kTooLarge;
using veltrane::CapturingReportSink;
using veltrane::DialogType;
using veltrane::ScopedReportSink;
using wintest::Bytes;
using wintest::Handle;
using wintest::openError;
using wintest::pattern;

namespace {

using Texts = std::vector<std::string>;

// Gives the tests a folder for their files and a sink that records the reports the stream makes.
// Streams are locals of the test bodies, so they are gone before these members are destroyed.
class FileStreamWindows : public ::testing::Test {
protected:
    // Returns the report texts in the order they were made. Comparing the whole list also checks
    // how many there were: Texts{kReadFailed} does not match if the same failure is reported
    // twice. A report of another kind fails the test but is still listed.
    Texts texts() const
    {
        Texts out;
        for (const auto& report : m_sink.reports) {
            EXPECT_EQ(report.kind, DialogType::Error);
            out.push_back(report.text);
        }
        return out;
    }

    wintest::TempFolder m_folder;
    CapturingReportSink m_sink;
    // Must stay declared after m_sink: members are built in declaration order and destroyed in
    // reverse, so the sink outlives the guard that refers to it.
    ScopedReportSink m_guard{m_sink};
};

// Widens before shifting, because shifting a 32-bit DWORD by 32 is undefined. For example,
// 0x01C08D96 and 0x7E1FD4C0 give 0x01C08D967E1FD4C0.
std::uint64_t join(DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; }

TEST_F(FileStreamWindows, ReadsAndSeeksGiveTheBytesAtTheirOffsets)
{
    // Larger than the stream's buffer, so that reads cross its edge and a large one bypasses it.
    const Bytes data = pattern(200000);
    const std::string path = m_folder.write("image.trd", data);
    FileStreamRef s;
    ASSERT_TRUE(OpenFileStream(s, path));
    EXPECT_EQ(FileStreamSize(s), 200000);
    EXPECT_EQ(FileStreamPosition(s), 0);

    std::uint8_t byte = 0;
    // These three reads follow each other without a seek and take 1, 2 and 4 bytes, so the word
    // starts at offset 1 and the long at offset 3. Neither is aligned, and both are little-endian.
    ASSERT_TRUE(ReadStreamByte(s, byte));
    EXPECT_EQ(byte, data[0]);
    std::uint16_t word = 0;
    ASSERT_TRUE(ReadStreamWord(s, word));
    EXPECT_EQ(word, data[1] | data[2] << 8);
    std::uint32_t longWord = 0;
    ASSERT_TRUE(ReadStreamLong(s, longWord));
    EXPECT_EQ(longWord, static_cast<std::uint32_t>(data[3] | data[4] << 8 | data[5] << 16 | data[6] << 24));

    struct Read {
        std::int32_t offset;
        std::int32_t count;
    };
    // Each read ends at offset plus count: 65530 + 20 crosses 65536, 131071 + 2 straddles 131072,
    // and 199990 + 10 stops exactly at the end of the file. The order mixes jumps back (65550 to
    // 5, 190000 to 131071) with jumps forward.
    for (const Read read : {Read{65530, 20}, Read{5, 3}, Read{70000, 120000}, Read{131071, 2}, Read{199990, 10}}) {
        SCOPED_TRACE(read.offset);
        Bytes got(static_cast<std::size_t>(read.count));
        ASSERT_TRUE(SeekFileStream(s, read.offset));
        ASSERT_TRUE(ReadFileStream(s, got.data(), read.count));
        EXPECT_EQ(got, Bytes(data.begin() + read.offset, data.begin() + read.offset + read.count));
        EXPECT_EQ(FileStreamPosition(s), read.offset + read.count);
    }

    // Seeking to the very end is allowed; nothing can be read there.
    ASSERT_TRUE(SeekFileStream(s, 200000));
    // A failed read also empties the stream reference, so this has to be the last use of s.
    EXPECT_FALSE(ReadStreamByte(s, byte));
    EXPECT_FALSE(s);
    EXPECT_EQ(texts(), Texts{kReadFailed});
}

TEST_F(FileStreamWindows, AnEmptyFileOpensWithSizeZeroAndViewsNothing)
{
    FileStreamRef s;
    ASSERT_TRUE(OpenFileStream(s, m_folder.write("empty.tap", {})));
    EXPECT_EQ(FileStreamSize(s), 0);
    const std::uint8_t* data = nullptr;
    // Starts at a value the call must overwrite, so that the 0 below is known to come from the
    // stream.
    std::int32_t available = -1;
    ASSERT_TRUE(ViewFileStream(s, data, available));
    EXPECT_EQ(available, 0);
    EXPECT_TRUE(m_sink.reports.empty());
}

TEST_F(FileStreamWindows, NobodyMayWriteWhileTheStreamIsOpenButOthersMayRead)
{
    const std::string path = m_folder.write("held.fdi", pattern(100));
    // The baseline: a writer gets in before the stream exists, so the violations below are the
    // stream's doing. The probe must not keep its handle, or the stream could not open next.
    ASSERT_EQ(openError(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE), static_cast<DWORD>(ERROR_SUCCESS));
    {
        FileStreamRef s;
        ASSERT_TRUE(OpenFileStream(s, path));
        // Windows checks sharing both ways, the access asked for against existing handles and the
        // share mode against their access. This probe shares reading and writing, so a refusal can
        // come only from what the stream denies.
        EXPECT_EQ(openError(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE),
                  static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_EQ(openError(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE),
                  static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        // Leaving out FILE_SHARE_WRITE makes this open fail if any handle has write access, so
        // success shows that the stream holds none.
        EXPECT_EQ(openError(path, GENERIC_READ, FILE_SHARE_READ), static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_EQ(openError(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE), static_cast<DWORD>(ERROR_SUCCESS));

        // A second stream over the same file reads beside the first.
        FileStreamRef second;
        ASSERT_TRUE(OpenFileStream(second, path));
        std::uint8_t byte = 0;
        ASSERT_TRUE(SeekFileStream(second, 99));
        ASSERT_TRUE(ReadStreamByte(second, byte));
        EXPECT_EQ(byte, pattern(100)[99]);
        // Drops the second stream's handle alone; the first must go on denying writers.
        ReleaseFileStream(second);
        EXPECT_EQ(openError(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE),
                  static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    // The stream gave its handle back when it went.
    EXPECT_EQ(openError(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_TRUE(m_sink.reports.empty());
}

// Another program's handle decides whether the stream may open: not while anyone may write.
struct HeldBy {
    // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    DWORD access;
    DWORD share;
    // Whether the stream is expected to open beside a handle with this access and share mode.
    bool opens;
};

// GoogleTest finds this by argument-dependent lookup. Without it a failure would print the raw
// bytes of the struct, pointers included.
void PrintTo(const HeldBy& held, std::ostream* out) { *out << held.name; }

class HeldByAnother : public FileStreamWindows, public ::testing::WithParamInterface<HeldBy> {};

TEST_P(HeldByAnother, OpensOnlyWhenNobodyCanWrite)
{
    const std::string path = m_folder.write("shared.scl", pattern(10));
    // Stays open until the test ends, so the stream's open has to get along with it.
    const Handle other(CreateFileA(path.c_str(), GetParam().access, GetParam().share, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(other.valid());
    FileStreamRef s;
    EXPECT_EQ(OpenFileStream(s, path), GetParam().opens);
    EXPECT_EQ(static_cast<bool>(s), GetParam().opens);
    EXPECT_EQ(texts(), GetParam().opens ? Texts{} : Texts{kOpenFailed});
}

// Two rules decide the cases. A handle with write access clashes with the stream's denial of
// writing, whatever that handle shares. A reader that shares nothing shuts out the stream's own
// reading. ReaderSharingAll opens because permitting writers is not the same as being one.
INSTANTIATE_TEST_SUITE_P(Handles, HeldByAnother,
                         ::testing::Values(HeldBy{"Writer", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
                                           HeldBy{"ReaderAndWriter", GENERIC_READ | GENERIC_WRITE,
                                                  FILE_SHARE_READ | FILE_SHARE_WRITE, false},
                                           HeldBy{"ExclusiveReader", GENERIC_READ, 0, false},
                                           HeldBy{"ReaderDenyingWrite", GENERIC_READ, FILE_SHARE_READ, true},
                                           HeldBy{"ReaderSharingAll", GENERIC_READ,
                                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true}),
                         [](const ::testing::TestParamInfo<HeldBy>& held) { return std::string(held.param.name); });

TEST_F(FileStreamWindows, EveryFailureGivesTheHandleBack)
{
    const std::string path = m_folder.write("fails.tap", {'A', 'B'});
    FileStreamRef s;
    ASSERT_TRUE(OpenFileStream(s, path));
    // The file has 2 bytes, so offset 2 is the end and still allowed, and 3 is the first offset
    // refused.
    EXPECT_FALSE(SeekFileStream(s, 3));
    EXPECT_FALSE(s);
    EXPECT_EQ(openError(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE), static_cast<DWORD>(ERROR_SUCCESS));

    ASSERT_TRUE(OpenFileStream(s, path));
    std::string text;
    // The file holds no zero byte, so the read runs into the end and fails, yet the characters
    // gathered so far stay in text.
    EXPECT_FALSE(ReadZString(s, text));
    EXPECT_EQ(text, "AB");
    EXPECT_FALSE(s);
    EXPECT_EQ(openError(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE), static_cast<DWORD>(ERROR_SUCCESS));
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(texts(), (Texts{kBadOffset, kReadFailed}));
}

// What is not a file that exists, or no file at all, does not open; nothing is created.
TEST_F(FileStreamWindows, MissingFilesFoldersAndDevicesDoNotOpen)
{
    const std::string missing = m_folder.file("missing.trd");
    // NUL is the odd one here: Windows would open it without error, so it must be turned away for
    // not being a disk file.
    const std::vector<std::string> names = {missing,
                                            m_folder.file("no folder\\game.trd"),
                                            m_folder.path(),
                                            m_folder.path() + "\\",
                                            "NUL",
                                            m_folder.file("bad|name.trd"),
                                            ""};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // Cleared for each name, so that exactly one report has to come from this open.
        m_sink.reports.clear();
        FileStreamRef s;
        EXPECT_FALSE(OpenFileStream(s, name));
        EXPECT_FALSE(s);
        EXPECT_EQ(texts(), Texts{kOpenFailed});
    }
    // An open that creates what it does not find would have left this file behind.
    EXPECT_EQ(GetFileAttributesA(missing.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FileStreamWindows, FileExistsForFilesOnly)
{
    const std::string file = m_folder.write("here.spc", pattern(3));
    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(FileExists(m_folder.file("gone.spc")));
    EXPECT_FALSE(FileExists(m_folder.path()));
    EXPECT_FALSE(FileExists(""));
    EXPECT_TRUE(m_sink.reports.empty());
}

TEST_F(FileStreamWindows, FileInformationIsTheByHandleRecordOfTheFile)
{
    const std::string path = m_folder.write("facts.trd", pattern(4321));
    const std::string link = m_folder.file("facts-link.trd");
    {
        // FILE_WRITE_ATTRIBUTES is all that SetFileTime needs. The handle closes with the block,
        // before the stream opens.
        const Handle writer(CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(writer.valid());
        // Written 2001-02-03 04:05:06.7 UTC, read a day later.
        FILETIME written{};
        // A FILETIME counts 100-nanosecond ticks in two 32-bit halves. The two times differ by
        // 0xC92A69C000, which is 864000000000 ticks or 24 hours.
        written.dwHighDateTime = 0x01C08D96;
        written.dwLowDateTime = 0x7E1FD4C0;
        FILETIME accessed{};
        accessed.dwHighDateTime = 0x01C08E5F;
        accessed.dwLowDateTime = 0xA88994C0;
        ASSERT_TRUE(SetFileTime(writer.get(), nullptr, &accessed, &written));
    }
    // The second name for the same file raises its link count to 2, a value the test can tell from
    // the usual 1.
    ASSERT_TRUE(CreateHardLinkA(link.c_str(), path.c_str(), nullptr));
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));

    // A read-only file opens: the stream asks for nothing but reading.
    FileStreamRef s;
    ASSERT_TRUE(OpenFileStream(s, path));
    TFileInformation info;
    ASSERT_TRUE(GetStreamFileInformation(s, info));

    // An independent handle supplies the expected record. It asks for reading alone, so it can be
    // open beside the stream.
    const Handle raw(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(raw.valid());
    BY_HANDLE_FILE_INFORMATION record{};
    ASSERT_TRUE(GetFileInformationByHandle(raw.get(), &record));

    EXPECT_EQ(info.FileSize, 4321u);
    EXPECT_EQ(info.NumberOfLinks, 2u);
    EXPECT_NE(info.Attributes & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(info.Attributes, record.dwFileAttributes);
    EXPECT_EQ(info.LastWriteTime, 0x01C08D967E1FD4C0u);
    // Compared with the system's record and not with the time set above, since Windows may update
    // the access time by itself.
    EXPECT_EQ(info.LastAccessTime, join(record.ftLastAccessTime.dwHighDateTime, record.ftLastAccessTime.dwLowDateTime));
    EXPECT_EQ(info.CreationTime, join(record.ftCreationTime.dwHighDateTime, record.ftCreationTime.dwLowDateTime));
    EXPECT_EQ(info.HasCreationTime, info.CreationTime != 0);
    EXPECT_EQ(info.VolumeSerialNumber, record.dwVolumeSerialNumber);
    EXPECT_EQ(info.FileIndex, join(record.nFileIndexHigh, record.nFileIndexLow));
    EXPECT_TRUE(m_sink.reports.empty());
}

// Offsets are 32-bit: the largest file they reach opens and reads to its last byte, one byte
// more is refused at the open, which gives its handle back. The files are sparse.
TEST_F(FileStreamWindows, TheLargestFileOpensAndOneByteMoreIsRefused)
{
    const std::string path = m_folder.file("large.trd");
    // Writes one byte at size - 1, which makes the file exactly size bytes long. It can grow the
    // file but not shrink it, so sizes must rise from call to call. Sharing nothing, it needs
    // every stream on the path gone first.
    auto resize = [&](std::int64_t size, std::uint8_t last) {
        const Handle writer(
            CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(writer.valid());
        LARGE_INTEGER at{};
        at.QuadPart = size - 1;
        ASSERT_TRUE(SetFilePointerEx(writer.get(), at, nullptr, FILE_BEGIN));
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(writer.get(), &last, 1, &written, nullptr));
    };
    resize(0x7FFFFFFF, 0x5A);
    {
        FileStreamRef s;
        ASSERT_TRUE(OpenFileStream(s, path));
        EXPECT_EQ(FileStreamSize(s), 0x7FFFFFFF);
        std::uint8_t byte = 0;
        // With 0x7FFFFFFF bytes the last one is at 0x7FFFFFFE. Reading it leaves the position at
        // 0x7FFFFFFF, the largest signed 32-bit value, and that is still a valid place to seek to.
        ASSERT_TRUE(SeekFileStream(s, 0x7FFFFFFE));
        ASSERT_TRUE(ReadStreamByte(s, byte));
        EXPECT_EQ(byte, 0x5A);
        ASSERT_TRUE(SeekFileStream(s, 0x7FFFFFFF));
    }
    resize(0x80000000LL, 0xA5);
    FileStreamRef s;
    EXPECT_FALSE(OpenFileStream(s, path));
    EXPECT_FALSE(s);
    EXPECT_EQ(texts(), Texts{kTooLarge});
    // A share mode of 0 fails beside any other open handle with read or write access, so even a
    // leftover read handle would show.
    EXPECT_EQ(openError(path, GENERIC_WRITE, 0), static_cast<DWORD>(ERROR_SUCCESS));
}

} // namespace
