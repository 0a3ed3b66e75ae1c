// Reading a record's bytes back from its image. A disk file's sectors are found one at a time
// through the layout of its image format, so that each format says only where sector k of a file
// lies; the reading, the cutting and the reports are the same for all of them.
#include "ContentReader.h"

#include <algorithm>
#include <memory>
#include <string>

#include "FileStreaming.h"
#include "HostPath.h"
#include "ImageSource.h"
#include "LittleEndian.h"
#include "MediaInternal.h"

namespace ContentReader {

namespace {

using zxMedia::MediaState;
using zxMedia::TDisk_FileHeader;
using namespace zxMedia::detail;

constexpr veltrane::MessageCause kCauses[] = {
    {msgImageChanged, "Image file ", veltrane::Embed::Quoted, " changed since it was loaded"},
    {msgNoSuchRecord, "No record ", veltrane::Embed::Text, " in the catalogue"},
    {msgSectorPastEnd, "Sector past the end of the image: ", veltrane::Embed::Text},
    {msgSectorMissing, "Sector not found on the disk: ", veltrane::Embed::Text},
    {msgBadSector, "Bad sector in the file: ", veltrane::Embed::Text},
    {msgShortSector, "Sector shorter than 256 bytes: ", veltrane::Embed::Text},
    {msgBlockCutShort, "Tape block cut short: block ", veltrane::Embed::Text},
    {msgLengthPastSectors, "The file's sectors hold only ", veltrane::Embed::Text},
    {msgNoTapeData, "No data of a tape block in block ", veltrane::Embed::Text},
    {msgImageUnreadable, "Image file cannot be read again: ", veltrane::Embed::Text},
};

constexpr char kBasicType = 'B';
// What TR-DOS writes after a BASIC program and its variables: a mark and the auto-start line.
constexpr std::uint8_t kBasicMark0 = 0x80;
constexpr std::uint8_t kBasicMark1 = 0xAA;
constexpr std::size_t kBasicTrailer = 4;

bool fail(std::uint16_t id, std::string_view callerText = {})
{
    ReportUnitError(id, callerText, veltrane::DialogType::Error);
    return false;
}

// Opens the image of the loaded medium again, and keeps it open only when it still is the file
// (or the archive's member) that was loaded.
bool openLoadedImage(const MediaState& media, FileStreaming::FileStreamRef& stream)
{
    std::string reason;
    switch (zxMedia::ReopenLoadedImage(media, stream, reason)) {
    case zxMedia::Reopened::Same:
        return true;
    case zxMedia::Reopened::Changed:
        return fail(msgImageChanged, veltrane::FileNamePart(media.FileInfo.FileName));
    case zxMedia::Reopened::Unreadable:
        return fail(msgImageUnreadable, reason);
    case zxMedia::Reopened::Failed:
        break;
    }
    return false;
}

// Where the sectors of a disk file lie in one image format.
class SectorLayout {
public:
    virtual ~SectorLayout() = default;
    // The file offset of sector k of catalogue file `index`, whose first count bytes are to be
    // read; false after a report.
    virtual bool locate(std::size_t index, const TDisk_FileHeader& entry, unsigned k, std::int32_t count,
                        std::int64_t& position) = 0;
};

// TR-DOS counts a file's sectors on from its first one, on to the next track after sector 16.
bool trdosSector(const TDisk_FileHeader& entry, unsigned k, unsigned& track, unsigned& sector)
{
    if (entry.FirstSector >= kTrdosSectorsPerTrack)
        return fail(msgSectorMissing, SectorText(entry.FirstTrack, entry.FirstSector));
    const unsigned linear = entry.FirstTrack * kTrdosSectorsPerTrack + entry.FirstSector + k;
    track = linear / kTrdosSectorsPerTrack;
    sector = linear % kTrdosSectorsPerTrack;
    return true;
}

// A TRD image: the tracks one after the other.
class TrdLayout : public SectorLayout {
public:
    explicit TrdLayout(std::int64_t size) : m_size(size) {}

    bool locate(std::size_t, const TDisk_FileHeader& entry, unsigned k, std::int32_t count,
                std::int64_t& position) override
    {
        unsigned track = 0;
        unsigned sector = 0;
        if (!trdosSector(entry, k, track, sector))
            return false;
        position = (static_cast<std::int64_t>(track) * kTrdosSectorsPerTrack + sector) * kTrdosBytesPerSector;
        if (position + count > m_size)
            return fail(msgSectorPastEnd, SectorText(track, sector));
        return true;
    }

private:
    std::int64_t m_size;
};

// An FDI image: each sector found through its track's header and sector headers, read as far
// as the file needs them and checked against the end of the image before every read.
class FdiLayout : public SectorLayout {
public:
    FdiLayout(FileStreaming::FileStreamRef& stream, std::int64_t size) : m_stream(stream), m_size(size) {}

    bool locate(std::size_t, const TDisk_FileHeader& entry, unsigned k, std::int32_t count,
                std::int64_t& position) override
    {
        unsigned track = 0;
        unsigned sector = 0;
        if (!trdosSector(entry, k, track, sector) || !readHeader())
            return false;
        if (static_cast<std::int64_t>(track) >= static_cast<std::int64_t>(m_cylinders) * m_heads)
            return fail(msgSectorPastEnd, SectorText(track, sector));
        if (!readTrack(track, sector))
            return false;

        const int index = headerIndexFor(sector);
        if (index < 0)
            return fail(msgSectorMissing, SectorText(track, sector));
        const SectorHeader& header = m_sectors[static_cast<std::size_t>(index)];
        const std::int32_t size = FdiSectorSize(header.flags);
        if (size == 0)
            return fail(msgBadSector, SectorText(track, sector));
        if (size < kTrdosBytesPerSector)
            return fail(msgShortSector, SectorText(track, sector));
        position = static_cast<std::int64_t>(m_dataOffset) + m_trackDataOffset + header.dataOffset;
        if (position + count > m_size)
            return fail(msgSectorPastEnd, SectorText(track, sector));
        return true;
    }

private:
    struct SectorHeader {
        std::uint8_t flags = 0;
        std::uint16_t dataOffset = 0;
    };

    // The sector header that holds TR-DOS sector index s of the track, by the loader's rule; -1
    // when none does.
    int headerIndexFor(unsigned s) const
    {
        const int count = static_cast<int>(m_numbers.size());
        return FdiSectorHeaderIndex(m_numbers.data(), count, count, static_cast<std::uint16_t>(s));
    }

    bool readAt(std::int64_t position, std::uint8_t* bytes, std::int32_t count)
    {
        return FileStreaming::SeekFileStream(m_stream, static_cast<std::int32_t>(position)) &&
               FileStreaming::ReadFileStream(m_stream, bytes, count);
    }

    bool readHeader()
    {
        if (m_haveHeader)
            return true;
        std::uint8_t bytes[kFdiHeaderSize];
        if (!readAt(0, bytes, kFdiHeaderSize))
            return false;
        const veltrane::LittleEndianRecord<kFdiHeaderSize> fields(bytes);
        m_cylinders = fields.u16<kHdrCylinders>();
        m_heads = fields.u16<kHdrHeads>();
        m_dataOffset = fields.u16<kHdrDataOffset>();
        m_firstTrackAt = kFdiHeaderSize + fields.u16<kHdrExtraHeaderLength>();
        m_nextTrackAt = m_firstTrackAt;
        m_haveHeader = true;
        return true;
    }

    // Walks the track headers up to the track, then reads that track's sector headers. A file's
    // sectors follow each other, so the walk goes on from the last track it reached.
    bool readTrack(unsigned track, unsigned sector)
    {
        if (m_haveSectors && m_track == track)
            return true;
        if (track < m_walked) {
            m_walked = 0;
            m_nextTrackAt = m_firstTrackAt;
        }
        for (;;) {
            const std::int64_t at = m_nextTrackAt;
            std::uint8_t bytes[kFdiTrackHeaderSize];
            if (at + kFdiTrackHeaderSize > m_size)
                return fail(msgSectorPastEnd, SectorText(track, sector));
            if (!readAt(at, bytes, kFdiTrackHeaderSize))
                return false;
            const veltrane::LittleEndianRecord<kFdiTrackHeaderSize> fields(bytes);
            const std::uint8_t count = fields.u8<kTrkSectorCount>();
            m_nextTrackAt = at + kFdiTrackHeaderSize + static_cast<std::int64_t>(kFdiSectorHeaderSize) * count;
            if (m_walked++ < track)
                continue;
            m_trackDataOffset = fields.u32<kTrkDataOffset>();
            if (m_nextTrackAt > m_size)
                return fail(msgSectorPastEnd, SectorText(track, sector));
            std::vector<std::uint8_t> headers(static_cast<std::size_t>(kFdiSectorHeaderSize) * count);
            if (count > 0 &&
                !readAt(at + kFdiTrackHeaderSize, headers.data(), static_cast<std::int32_t>(headers.size())))
                return false;
            m_sectors.clear();
            m_numbers.clear();
            for (std::size_t i = 0; i < count; ++i) {
                const auto field =
                    veltrane::LittleEndianRecord<kFdiSectorHeaderSize>::inside(&headers[i * kFdiSectorHeaderSize]);
                m_sectors.push_back({field.u8<kSecFlags>(), field.u16<kSecDataOffset>()});
                m_numbers.push_back(field.u8<kSecNumber>());
            }
            m_track = track;
            m_haveSectors = true;
            return true;
        }
    }

    FileStreaming::FileStreamRef& m_stream;
    std::int64_t m_size;
    bool m_haveHeader = false;
    std::uint16_t m_cylinders = 0;
    std::uint16_t m_heads = 0;
    std::uint16_t m_dataOffset = 0;
    std::int64_t m_firstTrackAt = 0;
    std::int64_t m_nextTrackAt = 0; // the header of track m_walked
    unsigned m_walked = 0;
    bool m_haveSectors = false;
    unsigned m_track = 0;
    std::uint32_t m_trackDataOffset = 0;
    std::vector<SectorHeader> m_sectors;
    std::vector<std::uint8_t> m_numbers; // the sector-number bytes of m_sectors
};

// An SCL archive: each file's sectors back to back, after the sectors of the files before it.
class SclLayout : public SectorLayout {
public:
    SclLayout(const MediaState& media, std::int64_t size) : m_media(media), m_size(size) {}

    bool locate(std::size_t index, const TDisk_FileHeader& entry, unsigned k, std::int32_t count,
                std::int64_t& position) override
    {
        position = zxMedia::SclFileOffset(m_media, static_cast<std::uint16_t>(index)) +
                   static_cast<std::int64_t>(k) * kTrdosBytesPerSector;
        if (position + count <= m_size)
            return true;
        // Named as the disk that a copier writes from the archive names it.
        unsigned track = 0;
        unsigned sector = 0;
        if (!trdosSector(entry, k, track, sector))
            return false;
        return fail(msgSectorPastEnd, SectorText(track, sector));
    }

private:
    const MediaState& m_media;
    std::int64_t m_size;
};

// How many of a disk file's bytes its kind says it holds, before its sectors are read: its Length,
// or for BASIC the program and variables with the mark and line that may follow them. Start and
// Length both count: the mark is looked for after either, as the listing does.
std::size_t wantedLength(const TDisk_FileHeader& entry)
{
    if (entry.FileType == kBasicType)
        return std::size_t{std::max(entry.Start, entry.Length)} + kBasicTrailer;
    return entry.Length;
}

// A BASIC file ends after its mark and auto-start line where it has them, else after the longer
// of its two lengths.
void cutBasic(const TDisk_FileHeader& entry, Bytes& bytes)
{
    for (const std::size_t mark : {std::size_t{entry.Start}, std::size_t{entry.Length}}) {
        if (mark + kBasicTrailer <= bytes.size() && bytes[mark] == kBasicMark0 && bytes[mark + 1] == kBasicMark1) {
            bytes.resize(mark + kBasicTrailer);
            return;
        }
    }
    bytes.resize(std::min(bytes.size(), std::size_t{std::max(entry.Start, entry.Length)}));
}

std::unique_ptr<SectorLayout> layoutFor(const MediaState& media, FileStreaming::FileStreamRef& stream)
{
    const std::int64_t size = FileStreaming::FileStreamSize(stream);
    switch (media.MediaInfo.Format) {
    case zxMedia::MediaFormat::Trd:
        return std::make_unique<TrdLayout>(size);
    case zxMedia::MediaFormat::Fdi:
        return std::make_unique<FdiLayout>(stream, size);
    case zxMedia::MediaFormat::Scl:
        return std::make_unique<SclLayout>(media, size);
    default:
        return nullptr;
    }
}

} // namespace

constexpr veltrane::UnitReporter Reporter{UnitName, true, kCauses};

void ReportUnitError(std::uint16_t id, std::string_view callerText, veltrane::DialogType type)
{
    veltrane::reportUnitError(Reporter, id, callerText, type);
}

} // namespace ContentReader

namespace ContentReader {

bool ReadDiskFile(const MediaState& media, std::size_t index, Bytes& bytes)
{
    if (media.MediaInfo.MediaType != zxMedia::mtDisk || index >= media.DiskCatalogue.size())
        return fail(msgNoSuchRecord, std::to_string(index));
    FileStreaming::FileStreamRef stream;
    if (!openLoadedImage(media, stream))
        return false;
    StreamRelease release(stream);
    const std::unique_ptr<SectorLayout> layout = layoutFor(media, stream);
    if (!layout)
        return fail(msgNoSuchRecord, std::to_string(index));

    const TDisk_FileHeader& entry = media.DiskCatalogue[index];
    const std::size_t held = std::size_t{entry.SectorCount} * kTrdosBytesPerSector;
    const std::size_t wanted = wantedLength(entry);
    const std::size_t declared = entry.FileType == kBasicType ? wanted - kBasicTrailer : wanted;
    if (declared > held) {
        ReportUnitError(msgLengthPastSectors, std::to_string(held) + " of its " + std::to_string(declared) + " bytes",
                        veltrane::DialogType::Warning);
    }

    Bytes read(std::min(wanted, held));
    for (unsigned k = 0; std::size_t{k} * kTrdosBytesPerSector < read.size(); ++k) {
        const std::size_t from = std::size_t{k} * kTrdosBytesPerSector;
        const auto count = static_cast<std::int32_t>(std::min<std::size_t>(kTrdosBytesPerSector, read.size() - from));
        std::int64_t position = 0;
        if (!layout->locate(index, entry, k, count, position) ||
            !FileStreaming::SeekFileStream(stream, static_cast<std::int32_t>(position)) ||
            !FileStreaming::ReadFileStream(stream, read.data() + from, count))
            return false;
    }
    if (entry.FileType == kBasicType)
        cutBasic(entry, read);
    bytes = std::move(read);
    return true;
}

bool ReadTapeBlock(const MediaState& media, std::size_t index, TapeBlockBytes& block)
{
    if (media.MediaInfo.MediaType != zxMedia::mtTape || index >= media.TapeBlocks.size())
        return fail(msgNoSuchRecord, std::to_string(index));
    FileStreaming::FileStreamRef stream;
    if (!openLoadedImage(media, stream))
        return false;
    StreamRelease release(stream);

    // The record's Offset is the byte after the flag; flag, payload and checksum are its length.
    const zxMedia::TTape_BlockDescriptor& record = media.TapeBlocks[index];
    if (record.TzxNamedBlock)
        return fail(msgNoTapeData, std::to_string(index));
    const std::int64_t start = static_cast<std::int64_t>(record.Offset) - 1;
    const std::int32_t length = record.BlockLength;
    if (length < 2 || start < 0 || start + length > FileStreaming::FileStreamSize(stream))
        return fail(msgBlockCutShort, std::to_string(index));
    Bytes bytes(static_cast<std::size_t>(length));
    if (!FileStreaming::SeekFileStream(stream, static_cast<std::int32_t>(start)) ||
        !FileStreaming::ReadFileStream(stream, bytes.data(), length))
        return false;
    block.Flag = bytes.front();
    block.Checksum = bytes.back();
    block.Payload.assign(bytes.begin() + 1, bytes.end() - 1);
    return true;
}

bool HoldsBytes(const MediaState& media, std::size_t index)
{
    if (media.MediaInfo.MediaType == zxMedia::mtDisk)
        return index < media.DiskCatalogue.size();
    return media.MediaInfo.MediaType == zxMedia::mtTape && index < media.TapeBlocks.size() &&
           !media.TapeBlocks[index].TzxNamedBlock;
}

bool VisitTapeBlocks(const MediaState& media, const TapeBlockVisitor& visit)
{
    if (media.MediaInfo.MediaType != zxMedia::mtTape || media.TapeBlocks.empty())
        return true;
    FileStreaming::FileStreamRef stream;
    if (!openLoadedImage(media, stream))
        return false;
    StreamRelease release(stream);
    const std::int64_t size = FileStreaming::FileStreamSize(stream);
    Bytes spanning; // a block that the stream's buffer does not hold whole
    for (std::size_t index = 0; index < media.TapeBlocks.size(); ++index) {
        const zxMedia::TTape_BlockDescriptor& record = media.TapeBlocks[index];
        if (record.TzxNamedBlock)
            continue;
        const std::int64_t start = static_cast<std::int64_t>(record.Offset) - 1;
        const std::int32_t length = record.BlockLength;
        if (start < 0 || start + length > size)
            return fail(msgBlockCutShort, std::to_string(index));
        if (!FileStreaming::SeekFileStream(stream, static_cast<std::int32_t>(start)))
            return false;
        const std::uint8_t* data = nullptr;
        std::int32_t available = 0;
        if (length > 0 && !FileStreaming::ViewFileStream(stream, data, available))
            return false;
        if (available >= length) {
            visit(index, data, static_cast<std::size_t>(length));
            continue;
        }
        spanning.resize(static_cast<std::size_t>(length));
        if (!FileStreaming::ReadFileStream(stream, spanning.data(), length))
            return false;
        visit(index, spanning.data(), spanning.size());
    }
    return true;
}

} // namespace ContentReader
