// One loader for both tape layouts: they differ only in what a block's length word counts.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "LittleEndian.h"
#include "MediaInternal.h"
#include "ZxFormats.h"
#include "zxMedia.h"

namespace zxMedia {

using namespace detail;

namespace {

enum class TapeLayout {
    Tap, // the length counts flag, payload and checksum
    Spc, // the length counts the payload only
};

constexpr std::int64_t kLengthWordSize = 2;
constexpr std::size_t kLengthWordBytes = 2;
constexpr std::size_t kFirstReserve = std::size_t{1} << 20; // blocks: 28 MB of descriptors

std::uint16_t blockLength(TapeLayout layout, std::uint16_t stored)
{
    // SPC's payload length gets flag and checksum added in 16 bits, as the length word holds it.
    return layout == TapeLayout::Spc ? static_cast<std::uint16_t>(stored + zx::kFlagAndChecksum) : stored;
}

// Room for one more descriptor. The array grows with the blocks decoded, doubling from a first
// step but never past the count that the count pass found (and one more for a last block that
// runs past the end): the memory held follows the part of the file read so far, and a tape of
// more blocks than memory can hold fails at the step that cannot be had, not at the start.
void makeRoom(std::vector<TTape_BlockDescriptor>& blocks, std::size_t expected)
{
    if (blocks.size() < blocks.capacity())
        return;
    const std::size_t limit = expected + 1;
    const std::size_t next = std::min(std::max(kFirstReserve, blocks.capacity() * 2), limit);
    blocks.reserve(std::max(next, blocks.size() + 1));
}

// One block read from the stream a part at a time: the way for a block that the buffer does not
// hold whole, and the one that meets the end of the file where it comes.
bool readBlock(LoadContext& load, TapeLayout layout, std::int64_t size, std::size_t expected)
{
    MediaState& s = load.media;
    FileStreaming::FileStreamRef& stream = load.stream;
    const std::int64_t blockStart = FileStreaming::FileStreamPosition(stream);
    std::uint16_t stored = 0;
    if (!FileStreaming::ReadStreamWord(stream, stored))
        return false;
    const std::uint16_t length = blockLength(layout, stored);
    if (blockStart + kLengthWordSize + length > size)
        return stop(load, msgCorruptedTape);

    makeRoom(s.TapeBlocks, expected);
    s.TapeBlocks.emplace_back();
    std::uint8_t flag = 0;
    if (!FileStreaming::ReadStreamByte(stream, flag))
        return false;
    TTape_BlockDescriptor& block = s.TapeBlocks.back();
    block.Offset = FileStreaming::FileStreamPosition(stream);
    block.BlockLength = length;
    block.Flag = flag;

    if (flag == zx::kHeaderFlag && length == zx::kHeaderBlockLength) {
        std::uint8_t bytes[zx::kHeaderBlockLength] = {flag};
        if (!FileStreaming::ReadFileStream(stream, bytes + 1, zx::kHeaderBlockLength - 2))
            return false;
        decodeTapeHeader(bytes, block.Header);
    }

    // The checksum is the block's last byte; the next block starts right after it.
    const std::int64_t checksumAt = blockStart + length + 1;
    return FileStreaming::SeekFileStream(stream, static_cast<std::int32_t>(checksumAt)) &&
           FileStreaming::ReadStreamByte(stream, block.Checksum);
}

// The number of blocks whose length words chain up to the end of the file, counted without
// decoding them, so that a tape of fewer blocks than the first step is sized once and a larger
// one never grows past its size. The count stops at the first block that runs past the end; the
// decoding pass reports that one.
bool countBlocks(FileStreaming::FileStreamRef& stream, TapeLayout layout, std::int64_t size, std::size_t& count)
{
    const std::int32_t start = FileStreaming::FileStreamPosition(stream);
    count = 0;
    std::int64_t position = start;
    while (position + kLengthWordSize <= size) {
        if (!FileStreaming::SeekFileStream(stream, static_cast<std::int32_t>(position)))
            return false;
        const std::uint8_t* data = nullptr;
        std::int32_t available = 0;
        if (!FileStreaming::ViewFileStream(stream, data, available))
            return false;
        std::int64_t used = 0;
        while (available - used >= kLengthWordSize) {
            const auto word = veltrane::LittleEndianRecord<kLengthWordBytes>::inside(data + used);
            const std::int64_t next = position + used + kLengthWordSize + blockLength(layout, word.u16<0>());
            if (next > size)
                return FileStreaming::SeekFileStream(stream, start);
            ++count;
            used = next - position;
            if (count > kMaxTapeBlocks) // more than a tape lists: the decoding pass stops there
                return FileStreaming::SeekFileStream(stream, start);
        }
        position += used;
        if (available - used == 1 && position + kLengthWordSize <= size) {
            // A length word split by the end of the buffer.
            std::uint16_t stored = 0;
            if (!FileStreaming::SeekFileStream(stream, static_cast<std::int32_t>(position)) ||
                !FileStreaming::ReadStreamWord(stream, stored))
                return false;
            const std::int64_t next = position + kLengthWordSize + blockLength(layout, stored);
            if (next > size)
                break;
            ++count;
            position = next;
        }
        if (count > kMaxTapeBlocks)
            break;
    }
    return FileStreaming::SeekFileStream(stream, start);
}

bool loadTape(LoadContext& load, TapeLayout layout)
{
    StreamRelease release(load.stream);
    MediaState& s = load.media;
    TVMediaInfo& info = s.MediaInfo;
    FileStreaming::FileStreamRef& stream = load.stream;

    info.TapeFileCount = 0;
    info.TapeBlockCount = 0;
    s.TapeBlocks.clear();
    LoadProgress& progress = load.progress;
    progress.walkBegun = true;
    progress.recordsWhole = 0;
    progress.tapeDamage = 0;
    s.TzxBlockTexts.clear();

    // Positions and the size are 32-bit, but sums with a block length are taken in 64 bits so that
    // a block near the end of a 2 GiB file cannot wrap round.
    const std::int64_t size = FileStreaming::FileStreamSize(stream);
    std::size_t expected = 0;
    if (!countBlocks(stream, layout, size, expected))
        return false;
    while (stream && FileStreaming::FileStreamPosition(stream) < size) {
        const std::int64_t position = FileStreaming::FileStreamPosition(stream);
        // Every block appended before this position is whole; one that readBlock appends and
        // then cannot finish is not counted.
        progress.recordsWhole = s.TapeBlocks.size();
        progress.tapeDamage = position;
        const std::uint8_t* data = nullptr;
        std::int32_t available = 0;
        if (!FileStreaming::ViewFileStream(stream, data, available))
            return false;

        // Decode in place every block that the buffer holds whole: each byte that reading it
        // field by field would touch lies inside it, so no such read could fail. The loop checks
        // where each block lies; its fields are records at fixed places inside it.
        std::int64_t used = 0;
        while (available - used >= kLengthWordSize) {
            const std::uint8_t* bytes = data + used;
            const std::uint16_t length =
                blockLength(layout, veltrane::LittleEndianRecord<kLengthWordBytes>::inside(bytes).u16<0>());
            if (position + used + kLengthWordSize + length > size) {
                progress.recordsWhole = s.TapeBlocks.size();
                progress.tapeDamage = position + used;
                return stop(load, msgCorruptedTape);
            }
            // The flag byte follows the length word even in a block too short to hold it.
            const std::int64_t spans = kLengthWordSize + std::max<std::int64_t>(length, 1);
            if (available - used < spans)
                break;
            if (s.TapeBlocks.size() >= kMaxTapeBlocks) {
                progress.recordsWhole = s.TapeBlocks.size();
                progress.tapeDamage = position + used;
                return stopTapeTooLong(load, firstBlocksListed());
            }
            const auto head = veltrane::LittleEndianRecord<kLengthWordBytes + 1>::inside(bytes);
            makeRoom(s.TapeBlocks, expected);
            TTape_BlockDescriptor& block = s.TapeBlocks.emplace_back();
            block.Offset = static_cast<std::int32_t>(position + used + 3);
            block.BlockLength = length;
            block.Flag = head.u8<2>();
            if (block.Flag == zx::kHeaderFlag && length == zx::kHeaderBlockLength)
                decodeTapeHeader(bytes + kLengthWordBytes, block.Header);
            block.Checksum = bytes[length + 1]; // the block's last byte
            used += kLengthWordSize + length;
        }
        if (used > 0) {
            if (!FileStreaming::SeekFileStream(stream, static_cast<std::int32_t>(position + used)))
                return false;
        } else if (s.TapeBlocks.size() >= kMaxTapeBlocks) {
            return stopTapeTooLong(load, firstBlocksListed());
        } else if (!readBlock(load, layout, size, expected)) {
            return false;
        }
    }

    return finishTapeLoad(load);
}

} // namespace

namespace detail {

void decodeTapeHeader(const std::uint8_t* block, TTape_FileHeader& header)
{
    const auto fields = veltrane::LittleEndianRecord<zx::kHeaderBlockLength>::inside(block);
    header.HeaderType = fields.u8<1>();
    header.Name.assign(reinterpret_cast<const char*>(block + 2), zx::kTapeNameLength);
    header.DataLength = fields.u16<12>();
    header.Param1 = fields.u16<14>();
    header.Param2 = fields.u16<16>();
}

bool finishTapeLoad(LoadContext& load)
{
    MediaState& s = load.media;
    s.MediaInfo.TapeBlockCount = static_cast<std::int32_t>(s.TapeBlocks.size());
    load.progress.recordsWhole = s.TapeBlocks.size();
    load.progress.tapeDamage = -1;
    FileStreaming::ReleaseFileStream(load.stream);
    s.MediaInfo.TapeFileCount = CountTapeFiles(s.TapeBlocks, s.TapeBlocks.size());
    return true;
}

} // namespace detail

std::int32_t CountTapeFiles(const std::vector<TTape_BlockDescriptor>& blocks, std::size_t count)
{
    // A file is a header followed by the block whose payload it announces; blocks that carry no
    // Spectrum data (a TZX pause or text between the two) are passed over. The payload length is
    // taken in full int arithmetic: a block too short for flag and checksum has no payload that
    // any header announces, rather than one of 65534 or 65535 bytes.
    count = std::min(count, blocks.size());
    std::int32_t files = 0;
    std::size_t next = count;
    for (std::size_t i = count; i-- > 0;) {
        const TTape_BlockDescriptor& block = blocks[i];
        if (block.TzxNamedBlock)
            continue;
        if (next < count && block.Flag == zx::kHeaderFlag) {
            const std::int32_t nextPayload =
                static_cast<std::int32_t>(blocks[next].BlockLength) - static_cast<std::int32_t>(zx::kFlagAndChecksum);
            if (static_cast<std::int32_t>(block.Header.DataLength) == nextPayload)
                ++files;
        }
        next = i;
    }
    return files;
}

static_assert(sizeof(TTape_BlockDescriptor) <= 28, "a tape of a million blocks should hold at most 28 MB of records");

bool LoadTapeImage(LoadContext& load)
{
    if (load.media.MediaInfo.Format == MediaFormat::Tzx)
        return LoadTzxImage(load);
    const bool spc = load.media.MediaInfo.Format == MediaFormat::Spc;
    return loadTape(load, spc ? TapeLayout::Spc : TapeLayout::Tap);
}

} // namespace zxMedia
