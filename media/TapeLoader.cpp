// One loader for both tape layouts: they differ only in what a block's length word counts.
#include <cstdint>

#include "MediaInternal.h"
#include "zxMedia.h"

namespace zxMedia {

using namespace detail;

namespace {

enum class TapeLayout {
    Tap, // the length counts flag, payload and checksum
    Spc, // the length counts the payload only
};

constexpr std::uint8_t kHeaderFlag = 0;
constexpr std::uint16_t kHeaderBlockLength = 19; // flag, 17 header bytes, checksum
constexpr int kTapeNameLength = 10;
constexpr std::uint16_t kFlagAndChecksum = 2;
constexpr std::int64_t kLengthWordSize = 2;

bool loadTape(TapeLayout layout)
{
    MediaStreamRelease release;
    MediaState& s = state();
    TVMediaInfo& info = s.MediaInfo;
    FileStreaming::FileStreamRef& stream = s.MediaStream;

    info.TapeFileCount = 0;
    info.TapeBlockCount = 0;
    s.TapeBlocks.clear();

    // Positions and the size are 32-bit, but sums with a block length are taken in 64 bits so that
    // a block near the end of a 2 GiB file cannot wrap round.
    const std::int64_t size = FileStreaming::FileStreamSize(stream);
    while (stream && FileStreaming::FileStreamPosition(stream) < size) {
        const std::int64_t blockStart = FileStreaming::FileStreamPosition(stream);
        std::uint16_t stored = 0;
        if (!readField(stored))
            return false;
        // SPC's payload length gets flag and checksum added in 16 bits, as the length word holds it.
        const std::uint16_t length =
            layout == TapeLayout::Spc ? static_cast<std::uint16_t>(stored + kFlagAndChecksum) : stored;
        if (blockStart + kLengthWordSize + length > size)
            return stop(msgCorruptedTape);

        s.TapeBlocks.emplace_back();
        std::uint8_t flag = 0;
        if (!readField(flag))
            return false;
        TTape_BlockDescriptor& block = s.TapeBlocks.back();
        block.Offset = FileStreaming::FileStreamPosition(stream);
        block.BlockLength = length;
        block.Flag = flag;

        if (flag == kHeaderFlag && length == kHeaderBlockLength) {
            TTape_FileHeader& header = block.Header;
            if (!readField(header.HeaderType) || !readName(header.Name, kTapeNameLength) ||
                !readField(header.DataLength) || !readField(header.Param1) || !readField(header.Param2))
                return false;
        }

        // The checksum is the block's last byte; the next block starts right after it.
        const std::int64_t checksumAt = blockStart + length + 1;
        if (!FileStreaming::SeekFileStream(stream, static_cast<std::int32_t>(checksumAt)) ||
            !readField(block.Checksum))
            return false;
    }

    info.TapeBlockCount = static_cast<std::int32_t>(s.TapeBlocks.size());
    FileStreaming::ReleaseFileStream(stream);

    // A file is a header followed by the block whose payload it announces. The payload length is
    // taken in full int arithmetic: a block too short for flag and checksum has no payload that
    // any header announces, rather than one of 65534 or 65535 bytes.
    std::int32_t files = 0;
    for (std::size_t i = 0; i + 1 < s.TapeBlocks.size(); ++i) {
        const TTape_BlockDescriptor& block = s.TapeBlocks[i];
        const std::int32_t nextPayload =
            static_cast<std::int32_t>(s.TapeBlocks[i + 1].BlockLength) - static_cast<std::int32_t>(kFlagAndChecksum);
        if (block.Flag == kHeaderFlag && static_cast<std::int32_t>(block.Header.DataLength) == nextPayload)
            ++files;
    }
    info.TapeFileCount = files;
    return true;
}

} // namespace

bool LoadTapeImage()
{
    const bool spc = state().MediaInfo.FormatName == SpcDescription;
    return loadTape(spc ? TapeLayout::Spc : TapeLayout::Tap);
}

} // namespace zxMedia
