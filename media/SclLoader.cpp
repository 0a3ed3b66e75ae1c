// The SCL loader: an archive of TR-DOS files, read as the disk that a TR-DOS copier would write
// from it, the files one after another from track 1 sector 0 on.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "LittleEndian.h"
#include "MediaInternal.h"
#include "ZxFormats.h"
#include "zxMedia.h"

namespace zxMedia {

using namespace detail;

namespace {

constexpr std::string_view kSclSignature = "SINCLAIR";
constexpr std::int64_t kSclHeaderSize = 9;   // the signature and the file count
constexpr std::int64_t kFileHeaderSize = 14; // a catalogue entry without its first sector and track
constexpr std::int64_t kSumSize = 4;

// Offsets in a file header: the first 14 bytes of a TR-DOS catalogue entry.
constexpr int kEntryType = 8;
constexpr int kEntryStart = 9;
constexpr int kEntryLength = 11;
constexpr int kEntrySectors = 13;

// The copier's first file goes to track 1 sector 0, after the catalogue track; a disk of 160
// tracks has room for the sectors of the 159 after it.
constexpr std::uint32_t kFirstFileSector = zx::kSectorsPerTrack;
constexpr std::uint32_t kDiskSectors = 160u * zx::kSectorsPerTrack;

std::string hex32(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

// The sum of the bytes of the stream from its position up to end, modulo 2^32.
bool sumBytes(FileStreaming::FileStreamRef& stream, std::int64_t end, std::uint32_t& sum)
{
    std::int64_t position = FileStreaming::FileStreamPosition(stream);
    while (position < end) {
        const std::uint8_t* data = nullptr;
        std::int32_t available = 0;
        if (!FileStreaming::ViewFileStream(stream, data, available))
            return false;
        const std::int64_t used = std::min<std::int64_t>(available, end - position);
        if (used <= 0)
            break; // cannot happen: the caller has checked that the file reaches end
        for (std::int64_t i = 0; i < used; ++i)
            sum += data[i];
        position += used;
        if (!FileStreaming::SeekFileStream(stream, static_cast<std::int32_t>(position)))
            return false;
    }
    return true;
}

} // namespace

bool LoadSclImage(LoadContext& load)
{
    StreamRelease release(load.stream);
    MediaState& s = load.media;
    TVMediaInfo& info = s.MediaInfo;
    FileStreaming::FileStreamRef& stream = load.stream;

    // An archive has no system sector: nothing of one is kept from a disk loaded before.
    info.BytesPerSector = zx::kSectorSize;
    info.SectorsPerTrack = zx::kSectorsPerTrack;
    clearSystemSectorFields(info);
    info.SclSectors = 0;
    info.SclHasSum = false;
    info.SclStoredSum = 0;
    info.SclComputedSum = 0;
    info.SclSumHighByteFirst = false;
    s.DiskCatalogue.clear();

    const std::int64_t size = s.FileInfo.FileSize;
    if (!readSignature(load, kSclSignature, kSclHeaderSize, msgSclBadSignature, msgSclHeaderCut))
        return false;
    std::uint8_t count = 0;
    if (!FileStreaming::ReadStreamByte(stream, count))
        return false;
    if (kSclHeaderSize + kFileHeaderSize * count > size)
        return stop(load, msgSclCountPastEnd, std::to_string(count));

    // The catalogue holds what a TR-DOS disk can; the sectors of every file still count, since
    // the archive keeps them all.
    const std::size_t listed = std::min<std::size_t>(count, zx::kCatalogueEntries);
    s.DiskCatalogue.reserve(listed);
    load.progress.walkBegun = true;
    load.progress.recordsWhole = 0;
    std::uint32_t sector = kFirstFileSector;
    std::uint8_t erased = 0;
    const std::int64_t dataStart = kSclHeaderSize + kFileHeaderSize * count;
    std::int64_t firstCut = -1; // the first file whose sectors run past the end of the archive
    for (int i = 0; i < count; ++i) {
        std::uint8_t bytes[kFileHeaderSize];
        if (!FileStreaming::ReadFileStream(stream, bytes, static_cast<std::int32_t>(kFileHeaderSize)))
            return false;
        const veltrane::LittleEndianRecord<kFileHeaderSize> header(bytes);
        const std::uint8_t sectors = header.u8<kEntrySectors>();
        if (static_cast<std::size_t>(i) < listed) {
            TDisk_FileHeader& entry = s.DiskCatalogue.emplace_back();
            entry.Name.assign(reinterpret_cast<const char*>(bytes), zx::kEntryNameLength);
            entry.FileType = header.u8<kEntryType>();
            entry.Start = header.u16<kEntryStart>();
            entry.Length = header.u16<kEntryLength>();
            entry.SectorCount = sectors;
            // The catalogue keeps the track in a byte: a file past the 255th track wraps round,
            // as on the disk that the copier writes.
            entry.FirstSector = static_cast<std::uint8_t>(sector % zx::kSectorsPerTrack);
            entry.FirstTrack = static_cast<std::uint8_t>(sector / zx::kSectorsPerTrack);
            if (bytes[0] == zx::kErasedMark)
                ++erased;
            load.progress.recordsWhole = s.DiskCatalogue.size();
        }
        sector += sectors;
        if (firstCut < 0 && dataStart + std::int64_t{sector - kFirstFileSector} * zx::kSectorSize > size)
            firstCut = i;
    }
    const std::uint32_t allSectors = sector - kFirstFileSector;
    info.FilesTotal = count;
    info.FilesScanned = static_cast<std::uint8_t>(listed);
    info.ErasedScanned = erased;
    info.SclSectors = allSectors;
    DetectAutoboot(s);

    const std::int64_t dataEnd = dataStart + static_cast<std::int64_t>(allSectors) * zx::kSectorSize;
    if (dataEnd > size) {
        load.progress.firstCutFile = firstCut;
        return stop(load, msgSclSectorsPastEnd);
    }
    if (count > listed)
        warn(msgSclTooManyFiles, std::to_string(count));
    if (sector > kDiskSectors)
        warn(msgSclPastLastTrack);

    std::uint32_t sum = 0;
    if (!FileStreaming::SeekFileStream(stream, 0) || !sumBytes(stream, dataEnd, sum))
        return false;
    info.SclComputedSum = sum;
    if (size - dataEnd < kSumSize) {
        warn(msgSclNoSum);
        return true;
    }
    std::uint8_t stored[kSumSize];
    if (!FileStreaming::ReadFileStream(stream, stored, static_cast<std::int32_t>(kSumSize)))
        return false;
    info.SclHasSum = true;
    info.SclStoredSum = veltrane::LittleEndianRecord<kSumSize>(stored).u32<0>();
    // Some archivers write the sum high byte first (real archives come so): read that way, it
    // is as right as the other.
    const std::uint32_t highFirst = static_cast<std::uint32_t>(stored[0]) << 24 |
                                    static_cast<std::uint32_t>(stored[1]) << 16 |
                                    static_cast<std::uint32_t>(stored[2]) << 8 | stored[3];
    if (info.SclStoredSum != sum && highFirst == sum) {
        info.SclStoredSum = highFirst;
        info.SclSumHighByteFirst = true;
    }
    if (info.SclStoredSum != info.SclComputedSum)
        warn(msgSclWrongSum, "stored " + hex32(info.SclStoredSum) + ", the bytes add up to " + hex32(sum));
    return true;
}

std::int64_t SclFileOffset(const MediaState& media, std::uint16_t index)
{
    if (index >= media.DiskCatalogue.size())
        return -1;
    std::int64_t offset = kSclHeaderSize + kFileHeaderSize * media.MediaInfo.FilesTotal;
    for (std::uint16_t i = 0; i < index; ++i)
        offset += static_cast<std::int64_t>(media.DiskCatalogue[i].SectorCount) * zx::kSectorSize;
    return offset;
}

} // namespace zxMedia
