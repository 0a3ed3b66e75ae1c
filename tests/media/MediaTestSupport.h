#pragma once
// A fixture that writes an image, opens and loads it the way the window does, and keeps the reports.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "FileStreaming.h"
#include "ReportUnitError.h"
#include "TestSupport.h"
#include "zxMedia.h"

namespace mediatest {

using imagebuilders::Bytes;
using veltrane::DialogType;

// The complete texts of the reports the loaders can give.
inline const std::string kMsg001 =
    "Unit 'zxMedia' reports exception. Message ID: #001\r\rCauson: Invalid file's format.";
inline const std::string kMsg003 = "Unit 'zxMedia' reports exception. Message ID: #003\r\rCauson: Invalid file format.";
inline const std::string kMsg005 = "Unit 'zxMedia' reports exception. Message ID: #005\r\rCauson: Invalid SPT value.\r"
                                   "TRD format supports only standard TR-DOS diskettes.";
inline const std::string kMsg006 =
    "Unit 'zxMedia' reports exception. Message ID: #006\r\rCauson: Unrecognized TR-DOS diskette type.";
inline const std::string kMsg007 = "Unit 'zxMedia' reports exception. Message ID: #007\r\rCauson: Image file size not "
                                   "correspond to the TR-DOS disk type.";
inline const std::string kMsg012 = "Unit 'zxMedia' reports exception. Message ID: #012\r\rCauson: Declared file amount "
                                   "and total are not equal.";
inline const std::string kMsg013 = "Unit 'zxMedia' reports exception. Message ID: #013\r\rCauson: Probably unsupported "
                                   "FDI format modification.";
inline const std::string kMsg016 =
    "Unit 'zxMedia' reports exception. Message ID: #016\r\rCauson: Incorrect track number.";
inline const std::string kMsg017 =
    "Unit 'zxMedia' reports exception. Message ID: #017\r\rCauson: Incorrect sector number.";
inline const std::string kMsg018 =
    "Unit 'zxMedia' reports exception. Message ID: #018\r\rCauson: Incorrect data offset in sector.";
inline const std::string kMsg019 =
    "Unit 'zxMedia' reports exception. Message ID: #019\r\rCauson: Corrupted tape image file.";
inline const std::string kMsg021 = "Unit 'zxMedia' reports exception. Message ID: #021\r\rCauson: This program not "
                                   "supports nonstandard diskettes for FDI yet.";

inline std::string msg011(const std::string& where)
{
    return "Unit 'zxMedia' reports exception. Message ID: #011\r\rCauson: Diskette maintain bad block: " + where + ".";
}
inline std::string msg014(const std::string& cylinders)
{
    return "Unit 'zxMedia' reports exception. Message ID: #014\r\rCauson: Non-typical disk: maintain " + cylinders +
           " cylinders.";
}
inline std::string msg015(const std::string& heads)
{
    return "Unit 'zxMedia' reports exception. Message ID: #015\r\rCauson: Critical event: FDI header reports about" +
           heads + " disk sides.";
}

inline const std::string kStreamInvalidOffset =
    "Unit 'FileStreaming' reports exception. Message ID: #002\r\rCauson: Invalid current offset in FileStream.";
inline const std::string kStreamReadingError =
    "Unit 'FileStreaming' reports exception. Message ID: #004\r\rCauson: FileStream reading error.";

using Expected = std::vector<std::pair<DialogType, std::string>>;

inline Expected warning(const std::string& text) { return {{DialogType::Warning, text}}; }
inline Expected error(const std::string& text) { return {{DialogType::Error, text}}; }

class MediaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zxMedia::state().reset();
        FileStreaming::setReadFailureOffsetForTesting(-1);
    }
    void TearDown() override
    {
        FileStreaming::setReadFailureOffsetForTesting(-1);
        zxMedia::state().reset();
    }

    // Writes the image under the name, chooses its format from the name, opens and loads it.
    // Whatever the outcome, the stream must be gone afterwards.
    bool load(const std::string& name, const Bytes& bytes)
    {
        std::string path = m_dir.write(name, bytes);
        return loadPath(path);
    }

    bool loadPath(std::string path)
    {
        EXPECT_TRUE(zxMedia::ChooseFormat(path)) << path;
        const bool ok = zxMedia::OpenMediaFile(path) && zxMedia::LoadMedia();
        EXPECT_FALSE(zxMedia::state().MediaStream) << "the stream outlived the load of " << path;
        return ok;
    }

    Expected reports() const
    {
        Expected out;
        for (const veltrane::Report& r : m_sink.reports)
            out.emplace_back(r.kind, r.text);
        return out;
    }

    static zxMedia::TVMediaInfo& info() { return zxMedia::state().MediaInfo; }
    static std::vector<zxMedia::TDisk_FileHeader>& catalogue() { return zxMedia::state().DiskCatalogue; }
    static std::vector<zxMedia::TTape_BlockDescriptor>& blocks() { return zxMedia::state().TapeBlocks; }

    imagebuilders::TempDir m_dir;
    veltrane::CapturingReportSink m_sink;
    veltrane::ScopedReportSink m_guard{m_sink};
};

} // namespace mediatest

// Readable failure output for the report kinds.
namespace veltrane {
inline void PrintTo(DialogType kind, std::ostream* os) { *os << (kind == DialogType::Warning ? "Warning" : "Error"); }
} // namespace veltrane
