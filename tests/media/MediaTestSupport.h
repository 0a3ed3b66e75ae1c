#pragma once
// A fixture that writes an image, opens and loads it into a medium of its own, and keeps the reports.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FailingStream.h"
#include "FileStreaming.h"
#include "ReportUnitError.h"
#include "TestSupport.h"
#include "zxMedia.h"

namespace mediatest {

using imagebuilders::Bytes;
using veltrane::DialogType;

// The complete texts of the reports the loaders can give, as the units' own tables word them
// (FormatsTest pins the table's wording itself).
inline std::string zxReport(std::uint16_t id, std::string_view callerText = {})
{
    return veltrane::formatUnitReport(zxMedia::Reporter, id, callerText);
}
inline std::string streamReport(std::uint16_t id)
{
    return veltrane::formatUnitReport(FileStreaming::Reporter, id, {});
}

inline const std::string kMsg001 = zxReport(zxMedia::msgInvalidFilesFormat);
inline const std::string kMsg003 = zxReport(zxMedia::msgInvalidFileFormat);
inline const std::string kMsg005 = zxReport(zxMedia::msgInvalidSpt);
inline const std::string kMsg006 = zxReport(zxMedia::msgUnrecognizedDiskType);
inline const std::string kMsg007 = zxReport(zxMedia::msgSizeNotForDiskType);
inline const std::string kMsg012 = zxReport(zxMedia::msgFileAmountDiffers);
inline const std::string kMsg013 = zxReport(zxMedia::msgFdiModification);
inline const std::string kMsg016 = zxReport(zxMedia::msgIncorrectTrack);
inline const std::string kMsg017 = zxReport(zxMedia::msgIncorrectSector);
inline const std::string kMsg018 = zxReport(zxMedia::msgIncorrectOffset);
inline const std::string kMsg019 = zxReport(zxMedia::msgCorruptedTape);
inline const std::string kMsg021 = zxReport(zxMedia::msgNonstandardFdi);
inline const std::string kSclBadSignature = zxReport(zxMedia::msgSclBadSignature);
inline const std::string kSclHeaderCut = zxReport(zxMedia::msgSclHeaderCut);
inline const std::string kSclSectorsPastEnd = zxReport(zxMedia::msgSclSectorsPastEnd);
inline const std::string kSclNoSum = zxReport(zxMedia::msgSclNoSum);
inline const std::string kSclPastLastTrack = zxReport(zxMedia::msgSclPastLastTrack);
inline std::string sclCountPastEnd(int count) { return zxReport(zxMedia::msgSclCountPastEnd, std::to_string(count)); }
inline std::string sclWrongSum(const std::string& sums) { return zxReport(zxMedia::msgSclWrongSum, sums); }
inline std::string sclTooManyFiles(int count) { return zxReport(zxMedia::msgSclTooManyFiles, std::to_string(count)); }
inline const std::string kTzxBadSignature = zxReport(zxMedia::msgTzxBadSignature);
inline const std::string kTzxHeaderCut = zxReport(zxMedia::msgTzxHeaderCut);
inline std::string tzxBlockPastEnd(const std::string& where) { return zxReport(zxMedia::msgTzxBlockPastEnd, where); }
inline std::string tzxUnknownBlock(const std::string& where) { return zxReport(zxMedia::msgTzxUnknownBlock, where); }
inline std::string msg011(const std::string& where) { return zxReport(zxMedia::msgBadBlock, where); }
inline std::string msg014(const std::string& cylinders) { return zxReport(zxMedia::msgNonTypicalCylinders, cylinders); }
inline std::string msg015(const std::string& heads) { return zxReport(zxMedia::msgBadHeadCount, heads); }

inline const std::string kStreamInvalidOffset = streamReport(FileStreaming::msgInvalidOffset);
inline const std::string kStreamReadingError = streamReport(FileStreaming::msgReadingError);

using Expected = std::vector<std::pair<DialogType, std::string>>;

// An environment variable set for a scope, and then as it was.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) {
            m_had = true;
            m_old = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        if (m_had)
            ::setenv(m_name, m_old.c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

inline Expected warning(const std::string& text) { return {{DialogType::Warning, text}}; }
inline Expected error(const std::string& text) { return {{DialogType::Error, text}}; }

// The builders' images as functions, for the tests that run one case over several layouts.
inline Bytes asTrd(const imagebuilders::DiskImageBuilder& b) { return b.trd(); }
inline Bytes asFdi(const imagebuilders::DiskImageBuilder& b) { return b.fdi(); }
inline Bytes asTap(const imagebuilders::TapeBuilder& b) { return b.tap(); }
inline Bytes asSpc(const imagebuilders::TapeBuilder& b) { return b.spc(); }
inline Bytes asTzx(const imagebuilders::TapeBuilder& b) { return imagebuilders::TzxBuilder().tape(b).tzx(); }

// Two readings of one tape block agree: its length, flag, checksum and header fields.
inline void expectSameTapeBlock(const zxMedia::TTape_BlockDescriptor& a, const zxMedia::TTape_BlockDescriptor& b)
{
    EXPECT_EQ(a.BlockLength, b.BlockLength);
    EXPECT_EQ(a.Flag, b.Flag);
    EXPECT_EQ(a.Checksum, b.Checksum);
    EXPECT_EQ(a.Header.Name, b.Header.Name.view());
    EXPECT_EQ(a.Header.HeaderType, b.Header.HeaderType);
    EXPECT_EQ(a.Header.DataLength, b.Header.DataLength);
    EXPECT_EQ(a.Header.Param1, b.Header.Param1);
    EXPECT_EQ(a.Header.Param2, b.Header.Param2);
}

// Two readings of one catalogue entry agree in every field.
inline void expectSameEntry(const zxMedia::TDisk_FileHeader& a, const zxMedia::TDisk_FileHeader& b)
{
    EXPECT_EQ(a.Name, b.Name);
    EXPECT_EQ(a.FileType, b.FileType);
    EXPECT_EQ(a.Start, b.Start);
    EXPECT_EQ(a.Length, b.Length);
    EXPECT_EQ(a.SectorCount, b.SectorCount);
    EXPECT_EQ(a.FirstSector, b.FirstSector);
    EXPECT_EQ(a.FirstTrack, b.FirstTrack);
}

class MediaTest : public ::testing::Test {
protected:
    void SetUp() override { m_media.reset(); }

    // Writes the image under the name and loads it.
    bool load(const std::string& name, const Bytes& bytes) { return loadPath(m_dir.write(name, bytes)); }

    // Loads the image the way LoadImageFile does, one step at a time, so that the stream handed
    // to the loader can be seen to be gone afterwards, whatever the outcome.
    bool loadPath(const std::string& path)
    {
        FileStreaming::FileStreamRef stream;
        if (!open(path, stream))
            return false;
        const bool ok = zxMedia::LoadMedia(m_media, stream);
        EXPECT_FALSE(stream) << "the stream outlived the load of " << path;
        return ok;
    }

    // The format from the path's name, then the host file opened into the stream.
    bool open(const std::string& path, FileStreaming::FileStreamRef& stream)
    {
        const zxMedia::ImageName image = zxMedia::ResolveImageName(path);
        EXPECT_NE(image.format, nullptr) << path;
        if (image.format == nullptr)
            return false;
        zxMedia::SetMediaFormat(info(), image.format->format);
        return zxMedia::OpenMediaFile(image.path, m_media, stream);
    }

    // Opens the file for its facts, then loads the same bytes through a stream whose reads fail
    // from failFrom on.
    bool loadFailingFrom(const std::string& path, const Bytes& bytes, std::int64_t failFrom)
    {
        FileStreaming::FileStreamRef stream;
        if (!open(path, stream))
            return false;
        stream = testsupport::failingStream(bytes, failFrom);
        const bool ok = zxMedia::LoadMedia(m_media, stream);
        EXPECT_FALSE(stream) << "the stream outlived the load";
        return ok;
    }

    Expected reports() const
    {
        Expected out;
        for (const veltrane::Report& r : m_sink.reports)
            out.emplace_back(r.kind, r.text);
        return out;
    }

    zxMedia::TVMediaInfo& info() { return m_media.MediaInfo; }
    std::vector<zxMedia::TDisk_FileHeader>& catalogue() { return m_media.DiskCatalogue; }
    std::vector<zxMedia::TTape_BlockDescriptor>& blocks() { return m_media.TapeBlocks; }

    imagebuilders::TempDir m_dir;
    zxMedia::MediaState m_media;
    veltrane::CapturingReportSink m_sink;
    veltrane::ScopedReportSink m_guard{m_sink};
};

} // namespace mediatest

// Readable failure output for the report kinds.
namespace veltrane {
inline void PrintTo(DialogType kind, std::ostream* os) { *os << (kind == DialogType::Warning ? "Warning" : "Error"); }
} // namespace veltrane
