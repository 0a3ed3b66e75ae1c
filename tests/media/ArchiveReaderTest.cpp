// The archive reader in its own process: archives that make libarchive ask for more memory than
// the reader may have cost a numbered report, not the program's memory; a reader that cannot be
// started, is killed, dies or answers out of protocol is reported as such; and the program takes
// from an answer only what its protocol allows. The archives of many entries are listed under a
// lowered memory limit (VELTRANE_UNPACK_MEMORY_MIB), so that a few megabytes show what a 2 GiB
// archive would: the reader's need grows with the entries, its limit does not.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "Archive.h"
#include "ArchiveWriter.h"
#include "ImageSource.h"
#include "MediaTestSupport.h"
#include "UnpackLimits.h"
#include "UnpackProtocol.h"

using namespace mediatest;
using testsupport::ArchiveFormat;
using testsupport::makeArchive;

namespace {

namespace unpack = Archive::detail;

// Formats the expected text with the same function and reporter that the program uses, so a
// comparison covers the message number and its wording together. With no text given, it yields the
// bare message.
std::string archiveReport(std::uint16_t id, std::string_view text = {})
{
    return veltrane::formatUnitReport(Archive::Reporter, id, text);
}

std::string readerFailed(const std::string& why) { return archiveReport(Archive::msgReaderFailed, why); }

const std::string kLimits = archiveReport(Archive::msgReaderLimits);

Bytes smallTape() { return imagebuilders::TapeBuilder().file("Dizzy", 300).tap(); }

// Far more entries than are listed: under the lowered limit the reader cannot hold their
// directory (a zip's needs about 90 MiB, a 7z's about 80), under its own it can.
constexpr std::size_t kManyEntries = 300000;
// A string because it becomes the value of an environment variable. It has to lie between two
// needs: enough for the one-member archive that expectOverTheLoweredLimit lists first, and less
// than the 80 to 90 MiB that the large directories take.
constexpr const char* kLoweredMib = "64";

// Asks the shell, whose `command -v` exits with 0 when it finds the tool. Any other status,
// including a shell that could not be run, counts as "not there", so the calling test is skipped
// and does not fail.
bool haveTool(const char* tool)
{
    return std::system((std::string("command -v ") + tool + " > /dev/null").c_str()) == 0;
}

// A folder of its own under /dev/shm, or at `fallback` where there is none; removed with the object.
struct FolderInMemory {
    explicit FolderInMemory(const std::string& fallback)
    {
        // Has to be a modifiable buffer: mkdtemp replaces the six X's in place with the characters
        // of the folder it creates.
        std::string pattern = "/dev/shm/veltrane-test-XXXXXX";
        // The condition is evaluated in full before a branch is taken, so `pattern` already holds
        // the created name when it is copied. A /dev/shm that is absent or not writable, or a
        // failed mkdtemp, leads to `fallback`.
        path = ::access("/dev/shm", W_OK) == 0 && ::mkdtemp(pattern.data()) != nullptr ? pattern : fallback;
        // Does nothing for the folder mkdtemp has just made; it is here for `fallback`, which may
        // not exist yet.
        std::filesystem::create_directories(path);
    }
    // Runs on each way out of the test, a failed ASSERT included. The error_code overload keeps a
    // failed removal from throwing out of a destructor, which would end the test program.
    ~FolderInMemory()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    // A copy would hold the same path, and the first of the two to be destroyed would delete the
    // folder under the other.
    FolderInMemory(const FolderInMemory&) = delete;
    FolderInMemory& operator=(const FolderInMemory&) = delete;
    std::filesystem::path path;
};

class ArchiveReader : public MediaTest {
protected:
    // Returns the bare result and drops the images; what went wrong has to be read from reports().
    // False does not have to mean a failed reader: an archive that was read but holds no image
    // gives false too.
    bool list(const std::string& path)
    {
        std::vector<zxMedia::ArchiveImage> images;
        return zxMedia::ListArchiveImages(path, images);
    }

    // Lists `many` under the lowered limit, after a small archive that lists under it too.
    void expectOverTheLoweredLimit(const std::string& many)
    {
        // The control for the large archive: if this one lists under the same limit, a refusal of
        // `many` comes from its number of entries and not from a limit too low for the reader to
        // start.
        const std::string small = m_dir.write("small.zip", makeArchive(ArchiveFormat::Zip, {{"a.tap", smallTape()}}));
        ScopedVariable lowered(unpack::kMemoryVariable, kLoweredMib);
        // A failed ASSERT leaves just this helper, not the test that called it, so the caller's
        // next steps still run.
        ASSERT_TRUE(list(small)) << "the lowered limit leaves room for a small archive";
        EXPECT_FALSE(list(many));
        // The sink is not cleared between the two listings, so this equality also shows that the
        // small archive was listed without a report.
        EXPECT_EQ(reports(), error(kLimits));
    }
};

TEST_F(ArchiveReader, AZipOfManyEmptyEntriesCostsTheReaderItsLimitNotTheProgramsMemory)
{
    if (!unpack::kMemoryLimited)
        GTEST_SKIP() << "a sanitized reader has no memory limit";
    const std::string many = m_dir.write("many.zip", imagebuilders::zipOfEmptyMembers(kManyEntries));
    expectOverTheLoweredLimit(many);
    // Under the reader's own limit the first 65,536 entries are listed, and none is an image.
    m_sink.reports.clear();
    EXPECT_FALSE(list(many));
    // The order matters: the warning that the listing was cut at 65,536 of the 300,000 entries
    // comes first, then the error. The false above is owed to the missing image, not to the cut.
    EXPECT_EQ(reports(), (Expected{{DialogType::Warning, archiveReport(Archive::msgTooManyMembers, "65536")},
                                   {DialogType::Error, archiveReport(Archive::msgNoImage)}}));
}

TEST_F(ArchiveReader, A7zOfManyEmptyEntriesCostsTheReaderItsLimitNotTheProgramsMemory)
{
    if (!unpack::kMemoryLimited)
        GTEST_SKIP() << "a sanitized reader has no memory limit";
    if (!haveTool("7z"))
        GTEST_SKIP() << "7z is not installed";
    // The empty files that 7z archives: in memory where /dev/shm is, which makes them in a
    // second where a disk takes several.
    const FolderInMemory entries(m_dir.file("entries"));
    // Each descriptor is closed before the next file is opened, so 300,000 files do not run into
    // the limit on open descriptors. A failed open returns from the test, and `entries` then
    // removes what was made so far.
    for (std::size_t i = 0; i < kManyEntries; ++i) {
        const int fd =
            ::open((entries.path / (std::to_string(i) + ".txt")).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    const std::string many = m_dir.file("many.7z");
    // The shell changes into the folder first, so entries are stored by their short names; a
    // relative path in `many` would therefore land among the entries. The quotes keep a path with
    // spaces in one piece, and `&&` makes the status cover the cd as well as 7z.
    ASSERT_EQ(std::system(("cd '" + entries.path.string() + "' && 7z a -bd '" + many + "' . > /dev/null").c_str()), 0);
    // Under 1 MiB on disk, so the memory that the reader needs comes from the number of entries
    // and not from the size of the file.
    ASSERT_LT(std::filesystem::file_size(many), 1u << 20) << "a small file";
    expectOverTheLoweredLimit(many);
}

TEST_F(ArchiveReader, AnXzThatDeclaresAHugeDictionaryIsRefusedWithinTheReadersLimit)
{
    if (!unpack::kMemoryLimited)
        GTEST_SKIP() << "a sanitized reader has no memory limit";
    if (!haveTool("xz"))
        GTEST_SKIP() << "xz is not installed";
    const std::string tape = m_dir.write("game.tap", smallTape());
    // A stream of a few hundred bytes that asks for a dictionary of 1.5 GiB.
    ASSERT_EQ(std::system(("xz -k --lzma2=dict=1536MiB '" + tape + "'").c_str()), 0);
    // xz adds its extension to the name, hence "game.tap.xz". Its -k option kept game.tap itself,
    // which the second compression below reads again.
    EXPECT_EQ(zxMedia::LoadImageFile(tape + ".xz", m_media), zxMedia::LoadResult::OpenFailed);
    EXPECT_EQ(reports(), error(kLimits));
    // xz's strongest preset (a 64 MiB dictionary) is within it.
    m_sink.reports.clear();
    const std::string strong = m_dir.file("strong.tap.xz");
    ASSERT_EQ(std::system(("xz -9e -c '" + tape + "' > '" + strong + "'").c_str()), 0);
    // The counterpart of the refusal: the same tape in the same format loads once the dictionary
    // fits, so it is the declared dictionary that is refused and not xz as such.
    EXPECT_EQ(zxMedia::LoadImageFile(strong, m_media), zxMedia::LoadResult::Loaded);
    EXPECT_EQ(reports(), Expected{});
}

TEST_F(ArchiveReader, AMissingReaderIsReportedWithItsPathAndTheSystemsReason)
{
    const std::string zip = m_dir.write("game.zip", makeArchive(ArchiveFormat::Zip, {{"a.tap", smallTape()}}));
    const std::string missing = m_dir.file("no-reader-here");
    // The variable names the program to start as the reader. The zip is a good one, so the failure
    // can come from nothing but the start of that program.
    ScopedVariable named(unpack::kWorkerVariable, missing);
    EXPECT_EQ(zxMedia::LoadImageFile(zip, m_media), zxMedia::LoadResult::OpenFailed);
    EXPECT_EQ(reports(), error(archiveReport(Archive::msgReaderMissing,
                                             "'" + missing + "': " + FileStreaming::SystemErrorText(ENOENT))));
}

TEST_F(ArchiveReader, AReaderKilledByItsLimitsDeadOrSilentIsReportedAsSuch)
{
    const std::string zip = m_dir.write("game.zip", makeArchive(ArchiveFormat::Zip, {{"a.tap", smallTape()}}));
    // Built at run time because the signal's number and description belong to the platform. On
    // Linux with English messages it reads "it was ended by signal 11 (Segmentation fault)".
    const std::string segv =
        std::string("it was ended by signal ") + std::to_string(SIGSEGV) + " (" + ::strsignal(SIGSEGV) + ")";
    // Readers that stand in for veltrane-unpack: each does one thing and ends (its answer's pipe is
    // descriptor 4).
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"kill -XCPU $$", kLimits},                                            // its CPU limit, soft
        {"kill -KILL $$", kLimits},                                            // its CPU limit, hard
        {"kill -XFSZ $$", kLimits},                                            // its file size limit
        {"printf 'VUNP\\001\\000L\\000\\000\\000\\000' >&4; exit 1", kLimits}, // libarchive's own end on no memory
        {"kill -SEGV $$", readerFailed(segv)},
        {"exit 0", readerFailed("it gave no answer")},
        {"exit 3", readerFailed("it gave no answer (exit status 3)")},
        {"printf 'VUNP\\001\\000M\\021' >&4", readerFailed("its answer was cut short")},
        {"printf 'VUNP\\001\\000E\\001\\000\\000\\000\\001' >&4; exit 4", readerFailed("it ended with exit status 4")},
        {"printf 'PK\\003\\004\\024\\000' >&4",
         readerFailed("it answered out of protocol: its answer is not of this program")},
    };
    // Numbers the scripts, so each case runs a file of its own. In the scripts `$$` is the shell's
    // own process, which makes the signal hit the reader itself, and the doubled backslashes leave
    // the octal escapes for the shell's printf to turn into bytes.
    int n = 0;
    // The outcomes weigh the answer against the exit. An 'L' record of length 0 means the limits
    // even with exit status 1, while a whole 'E' record followed by status 4 is still a failure.
    // "M\021" is a kind and the first of four length bytes, so that answer is cut inside a
    // record's head.
    for (const auto& [script, expected] : cases) {
        SCOPED_TRACE(script);
        const std::string reader = m_dir.file("reader" + std::to_string(n++));
        {
            // The inner block closes the stream before the script is started: its text is flushed
            // by then, and Linux refuses to execute a file that is still open for writing.
            std::ofstream out(reader);
            out << "#!/bin/sh\nulimit -c 0\n" << script << "\n"; // no core file of its death
        }
        ASSERT_EQ(::chmod(reader.c_str(), 0755), 0);
        // Lives for one turn of the loop, so the next case names its own reader.
        ScopedVariable named(unpack::kWorkerVariable, reader);
        m_sink.reports.clear();
        EXPECT_FALSE(list(zip));
        EXPECT_EQ(reports(), error(expected));
    }
}

// ---- the program's side of the protocol, on answers made byte by byte ----

std::string le(std::uint64_t value, int bytes)
{
    // Lowest byte first, whatever the byte order of the machine. For example, le(1042, 4) gives 12
    // 04 00 00 in hex, since 1042 is 0x412. Bits above the requested width are dropped.
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

// Six bytes, the four letters and a two-byte version. They open an answer once, before its first
// record.
std::string greeting(std::uint16_t version = unpack::kProtocolVersion) { return "VUNP" + le(version, 2); }

// One byte of kind, four of length, then the payload, so an empty record takes five bytes. The
// length written here is always the true one; cases that need a false length put their bytes
// together by hand.
std::string record(char kind, const std::string& payload) { return kind + le(payload.size(), 4) + payload; }

// Seventeen bytes come before the name: two numbers of eight bytes and one of flags. The casts
// keep the bit pattern, so a size of -1 travels as eight bytes of 0xFF. Flag 1 is read back as
// encrypted and flag 2 as sizeInconsistent.
std::string member(std::int64_t index, std::int64_t size, std::uint8_t flags, const std::string& name)
{
    return record('M', le(static_cast<std::uint64_t>(index), 8) + le(static_cast<std::uint64_t>(size), 8) +
                           static_cast<char>(flags) + name);
}

// Four bytes come before the text, which is why a payload of "abc" is refused as too short. Type 0
// is read back as a warning.
std::string report(std::uint8_t unit, std::uint16_t id, std::uint8_t type, const std::string& text)
{
    return record('R', static_cast<char>(unit) + le(id, 2) + static_cast<char>(type) + text);
}

std::string inflated(std::int64_t size, std::int64_t packed, std::uint8_t destination)
{
    return record('I', le(static_cast<std::uint64_t>(size), 8) + le(static_cast<std::uint64_t>(packed), 8) +
                           static_cast<char>(destination));
}

// Built with a count of one, so that an outcome of 0 is kept as a byte; taken as C text it would
// give an empty payload.
std::string end(std::uint8_t done) { return record('E', std::string(1, static_cast<char>(done))); }

struct Read {
    unpack::AnswerState state;
    std::string why;
    unpack::Answer answer;
};

// Puts the whole answer into a file in memory and lets ReadAnswer read it to its end. A pipe would
// not do in one thread: once its buffer was full, the write would wait for a reader that has not
// started.
Read readAnswer(const std::string& bytes, unpack::Job job)
{
    const int fd = ::memfd_create("answer", MFD_CLOEXEC);
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return one.
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::lseek(fd, 0, SEEK_SET);
    Read read;
    // The deadline is a point on the steady clock, so a change of the system's time during the
    // test does not move it.
    read.state =
        unpack::ReadAnswer(fd, job, std::chrono::steady_clock::now() + std::chrono::seconds(10), read.answer, read.why);
    ::close(fd);
    return read;
}

TEST(UnpackProtocol, AnswersOutOfProtocolAreRefusedWithWhatWasWrong)
{
    using unpack::Job;
    const std::string g = greeting();
    std::string nineReports;
    for (int i = 0; i < 9; ++i)
        nineReports += report(1, Archive::msgDamagedArchive, 1, "x");
    // `job` is part of the case because it decides what belongs: a member is refused in an
    // inflation, and a member's facts are refused in a listing.
    struct Case {
        const char* what;
        Job job;
        std::string bytes;
        std::string why;
    };
    // After a good greeting, what follows is at fault. The two false lengths come without their
    // payload and still count as out of protocol, not as cut, so a length is judged before its
    // bytes are awaited. A name one over its limit gives 17 + 1024 + 1 = 1042 bytes, and repeating
    // index 5 shows that indices must rise strictly.
    const std::vector<Case> cases = {
        {"another program", Job::List, std::string("ABCD\001\000", 6), "its answer is not of this program"},
        {"another version", Job::List, greeting(2), "it answers in version 2 of its protocol, not 1"},
        {"an unknown kind", Job::List, g + record('Z', ""), "a record of unknown kind 90"},
        {"a name past its limit", Job::List, g + "M" + le(17 + unpack::kNameLimit + 1, 4),
         "a record of kind 'M' and 1042 bytes"},
        {"a length of 4 GiB", Job::List, g + "R" + le(0xFFFFFFFF, 4), "a record of kind 'R' and 4294967295 bytes"},
        {"a report too short", Job::List, g + record('R', "abc"), "a record of kind 'R' and 3 bytes"},
        {"an end too long", Job::List, g + record('E', "\001\001"), "a record of kind 'E' and 2 bytes"},
        {"a size below -1", Job::List, g + member(0, -2, 0, "a.tap"), "a member of index 0 and size -2"},
        {"an index that goes back", Job::List, g + member(5, 1, 0, "a") + member(5, 1, 0, "b"),
         "a member of index 5 and size 1"},
        {"an unknown flag", Job::List, g + member(0, 1, 4, "a"), "a member of index 0 and size 1"},
        {"a name that is no UTF-8", Job::List, g + member(0, 1, 0, "\xFF.tap"),
         "a member's name that is no UTF-8 text"},
        {"a name with a NUL", Job::List, g + member(0, 1, 0, std::string("a\0b", 3)),
         "a member's name that is no UTF-8 text"},
        {"a member in an inflation", Job::Inflate, g + member(0, 1, 0, "a"), "a member more than it may list"},
        {"a message it may not give", Job::List, g + report(1, Archive::msgNoImage, 1, ""),
         "a report of unit 1 and message 6"},
        {"an unknown unit", Job::List, g + report(3, Archive::msgDamagedArchive, 1, ""),
         "a report of unit 3 and message 2"},
        {"an unknown report type", Job::List, g + report(1, Archive::msgDamagedArchive, 2, ""),
         "a report of unit 1 and message 2"},
        {"a line break in a text", Job::List, g + report(1, Archive::msgDamagedArchive, 1, "a\rb"),
         "a report whose text is no clean UTF-8 text"},
        {"too many reports", Job::List, g + nineReports, "more reports than it may give"},
        {"facts in a listing", Job::List, g + inflated(1, 1, 1), "a member's facts where none belong"},
        {"facts twice", Job::Inflate, g + inflated(1, 1, 1) + inflated(1, 1, 1), "a member's facts where none belong"},
        {"a small file over its limit", Job::Inflate, g + inflated(unpack::kHeldLimit + 1, -1, 0),
         "a member of 67108865 bytes, -1 packed, in file 0"},
        {"a member past the image limit", Job::Inflate, g + inflated(unpack::kImageLimit + 1, -1, 1),
         "a member of 2147483648 bytes, -1 packed, in file 1"},
        {"a third file", Job::Inflate, g + inflated(1, -1, 2), "a member of 1 bytes, -1 packed, in file 2"},
        {"an inflation done without facts", Job::Inflate, g + end(1), "an end that does not fit the answer"},
        {"facts of an inflation not done", Job::Inflate, g + inflated(1, -1, 1) + end(0),
         "an end that does not fit the answer"},
        {"an end of neither outcome", Job::List, g + end(2), "an end that does not fit the answer"},
        {"bytes after the end", Job::List, g + end(1) + "x", "bytes after the end of its answer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Read read = readAnswer(c.bytes, c.job);
        EXPECT_EQ(read.state, unpack::AnswerState::OutOfProtocol);
        EXPECT_EQ(read.why, c.why);
    }

    // One member more than are listed.
    std::string listing = g;
    // The `<=` adds one more than the limit. Each of these members is acceptable by itself, with
    // rising indices and a name that may repeat, so their number is what is refused.
    for (std::size_t i = 0; i <= Archive::kMemberLimit; ++i)
        listing += member(static_cast<std::int64_t>(i), 0, 0, "m");
    const Read tooMany = readAnswer(listing, Job::List);
    EXPECT_EQ(tooMany.state, unpack::AnswerState::OutOfProtocol);
    EXPECT_EQ(tooMany.why, "a member more than it may list");
}

TEST(UnpackProtocol, AnAnswerCutOrAbsentIsToldFromAWholeOne)
{
    using unpack::AnswerState;
    using unpack::Job;
    EXPECT_EQ(readAnswer("", Job::List).state, AnswerState::None);
    EXPECT_EQ(readAnswer("VUN", Job::List).state, AnswerState::Cut);
    EXPECT_EQ(readAnswer(greeting(), Job::List).state, AnswerState::Cut);
    // Ten bytes of a record of 27: the five of its head and five of the 22 in its payload.
    EXPECT_EQ(readAnswer(greeting() + member(0, 1, 0, "a.tap").substr(0, 10), Job::List).state, AnswerState::Cut);

    // Besides the fields, this shows what is allowed: indices may skip from 0 to 3, and a size may
    // be -1.
    const Read listed = readAnswer(greeting() + member(0, -1, 1, "a.tap") + member(3, 7, 2, "b/c.trd") +
                                       report(1, Archive::msgTooManyMembers, 0, "65536") + end(1),
                                   Job::List);
    ASSERT_EQ(listed.state, AnswerState::Complete) << listed.why;
    ASSERT_EQ(listed.answer.members.size(), 2u);
    EXPECT_TRUE(listed.answer.members[0].encrypted);
    EXPECT_EQ(listed.answer.members[1].index, 3);
    EXPECT_EQ(listed.answer.members[1].size, 7);
    EXPECT_TRUE(listed.answer.members[1].sizeInconsistent);
    EXPECT_EQ(listed.answer.members[1].name, "b/c.trd");
    ASSERT_EQ(listed.answer.reports.size(), 1u);
    EXPECT_EQ(listed.answer.reports[0].type, DialogType::Warning);
    EXPECT_TRUE(listed.answer.done);

    const Read inflation = readAnswer(greeting() + inflated(300, 120, 0) + end(1), Job::Inflate);
    ASSERT_EQ(inflation.state, AnswerState::Complete) << inflation.why;
    EXPECT_EQ(inflation.answer.facts.size, 300);
    EXPECT_EQ(inflation.answer.facts.packedSize, 120);
    EXPECT_EQ(inflation.answer.facts.destination, unpack::Destination::Small);

    // An 'L' record closes the answer without an 'E' after it, and a member listed before it does
    // not make the answer invalid.
    const Read limits = readAnswer(greeting() + member(0, 1, 0, "a") + record('L', ""), Job::List);
    EXPECT_EQ(limits.state, AnswerState::Complete);
    EXPECT_TRUE(limits.answer.outOfLimits);
}

TEST(UnpackProtocol, NamesAndTextsAreMadeToFitTheirRecords)
{
    const std::string tail = "/\xC3\xA9t\xC3\xA9.tap";
    const std::string name = unpack::FitName(std::string(3000, 'd') + tail);
    // An upper bound and not an equality, because a cut that respects whole characters may end up
    // some bytes short of the limit.
    EXPECT_LE(name.size(), unpack::kNameLimit);
    EXPECT_EQ(name.substr(0, 3), "\xE2\x80\xA6") << "it says it was cut";
    EXPECT_EQ(name.substr(name.size() - tail.size()), tail) << "its end, where the extension is, stays";
    EXPECT_EQ(unpack::FitName("a.tap"), "a.tap");

    const std::string text = unpack::FitText(std::string(600, 'x') + "\xC3\xA9");
    // A text loses its end, where a name loses its beginning, and no ellipsis marks the cut.
    EXPECT_EQ(text, std::string(unpack::kTextLimit, 'x'));
    // One space for each control character. The carriage return has to go: ReadAnswer refuses a
    // report whose text contains one.
    EXPECT_EQ(unpack::FitText("line\rbreak\ttab"), "line break tab");
    EXPECT_EQ(unpack::FitText("caf\x82"), "caf\xC3\xA9") << "bytes that are no UTF-8 are read as CP437";
}

} // namespace
