#pragma once
// A ZX medium: its records, the four formats, the one way to open an image, and the texts that
// the catalogue shows. Every function takes the records it reads or fills.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FileStreaming.h"
#include "ReportUnitError.h"

namespace zxMedia {

inline constexpr std::uint8_t mtTape = 1;
inline constexpr std::uint8_t mtDisk = 2;

inline constexpr const char* UnitName = "zxMedia";

// Messages that stop a load are shown as errors, those after which it goes on as warnings.
enum MessageId : std::uint16_t {
    msgInvalidFilesFormat = 1, // a TRD image of no TR-DOS size
    msgFileNotFound = 2,
    msgInvalidFileFormat = 3, // no FDI signature
    msgInvalidSpt = 5,        // a TRD system sector that does not say 16 sectors per track
    msgUnrecognizedDiskType = 6,
    msgSizeNotForDiskType = 7,   // warning
    msgBadBlock = 11,            // an FDI sector read with no size
    msgFileAmountDiffers = 12,   // warning
    msgFdiModification = 13,     // warning
    msgNonTypicalCylinders = 14, // warning
    msgBadHeadCount = 15,
    msgIncorrectTrack = 16,
    msgIncorrectSector = 17,
    msgIncorrectOffset = 18,
    msgCorruptedTape = 19,
    msgNonstandardFdi = 21, // warning
    msgOutOfMemory = 22,    // the records of the medium do not fit in memory
    msgFdiCommentCut = 23,  // warning: a comment longer than kMaxFdiComment is kept only so far
    msgTapeTooLong = 24,    // more blocks than kMaxTapeBlocks, or more TZX texts than kMaxTzxTextBytes

    // SCL archives
    msgSclBadSignature = 31,
    msgSclHeaderCut = 32,    // shorter than the signature and the file count
    msgSclCountPastEnd = 33, // the file headers run past the end
    msgSclSectorsPastEnd = 34,
    msgSclWrongSum = 35,      // warning
    msgSclNoSum = 36,         // warning
    msgSclTooManyFiles = 37,  // warning: more than a TR-DOS catalogue holds
    msgSclPastLastTrack = 38, // warning: more sectors than a TR-DOS disk holds

    // TZX tapes
    msgTzxBadSignature = 41,
    msgTzxHeaderCut = 42,
    msgTzxBlockPastEnd = 43,
    msgTzxUnknownBlock = 44, // an ID without a length rule

    // Disk containers (TeleDisk, IMD, CPC DSK)
    msgContainerUnknown = 51,    // none of the containers that are read, or a squeezed one
    msgContainerTooLarge = 52,   // larger than any disk, as a file or once expanded
    msgContainerBadHeader = 53,  // a count, size or offset out of bounds
    msgContainerNoTracks = 54,   // cut short before its first whole track
    msgContainerUnreadable = 55, // the container library could not open it
    msgContainerGeometry = 56,   // the geometry it gives is out of bounds
    msgContainerNoSystem = 57,   // neither a TR-DOS nor a +3 disk
    msgContainerSectorLost = 58, // a sector that the catalogue needs is missing or bad
    msgContainerDamage = 59,     // warning: sectors of the geometry missing or bad, or the file cut short
    msgTeleDiskCrc = 60,         // warning: a TeleDisk CRC is wrong

    // +3 disks
    msgPlus3BadSpec = 61,      // the format record is out of bounds
    msgPlus3PastDisk = 62,     // warning: a directory entry points past the disk
    msgPlus3HeaderSum = 63,    // warning: a PLUS3DOS header's checksum is wrong
    msgPlus3TooManyFiles = 64, // warning: more files than the catalogue holds

    // Hobeta files
    msgHobetaCut = 71,            // shorter than its header
    msgHobetaWrongSum = 72,       // warning: the header's checksum is wrong
    msgHobetaSectorsPastEnd = 73, // the header's sector count runs past the data

    // A build without containers (VELTRANE_WITH_CONTAINERS off) opens none
    msgContainersNotInThisBuild = 74,
};
extern const veltrane::UnitReporter Reporter; // the unit's name and its table of causes

// What a medium holds at most, so that whatever the image, its records, the rows of the window's
// table and their sort stay far below a gigabyte. A tape lists at most kMaxTapeBlocks blocks
// (28 bytes of record each), and a TZX keeps at most kMaxTzxTextBytes of its blocks' texts: a tape
// with more stops there (msgTapeTooLong) and lists what lies before, as one cut short does. An
// FDI keeps the first kMaxFdiComment bytes of its comment (msgFdiCommentCut): both offsets of
// the FDI header are 16-bit, so a comment that ends before the data area, as the format lays it
// out, is shorter anyway.
inline constexpr std::size_t kMaxTapeBlocks = std::size_t{1} << 22; // 4,194,304
inline constexpr std::size_t kMaxTzxTextBytes = std::size_t{64} << 20;
inline constexpr std::size_t kMaxFdiComment = std::size_t{64} << 10;

void ReportUnitError(std::uint16_t id, std::string_view callerText, veltrane::DialogType type);

// The image formats by value: what every decision that depends on the format looks at. The
// descriptions the user sees are made from these values (Descriptor), never compared.
enum class MediaFormat : std::uint8_t { None, Fdi, Trd, Tap, Spc, Scl, Tzx, Td0, Imd, Dsk, Hobeta };

// The file system on a disk: a container may hold either (the sectors tell, not the extension).
enum class DiskSystem : std::uint8_t { TrDos, Plus3 };

// What a container says of itself and of the dump it holds.
struct TContainerInfo {
    std::string Driver;      // the container library's driver: "edsk", "tele", "imd" ...
    std::string Description; // and its description: "Extended .DSK driver" ...
    std::uint16_t Cylinders = 0;
    std::uint16_t Heads = 0;
    std::uint16_t SectorsPerTrack = 0;
    std::uint16_t SectorSize = 0;
    std::uint16_t FirstSector = 0; // the number of a track's first sector
    std::string Comment;           // the container's comment, 8-bit text; lines end in new lines
    bool Cut = false;              // the file ends inside a track: the tracks from there on are missing
    std::uint32_t MissingSectors = 0;
    std::uint32_t BadSectors = 0; // held with a data error
    // TeleDisk: compression, the date of its comment, and the CRCs that are wrong.
    bool TeleDisk = false;
    bool TeleDiskAdvanced = false;
    std::string TeleDiskDate;            // "2024-05-17 13:02:44", empty without a comment block
    std::uint32_t TeleDiskCrcErrors = 0; // header, comment, track headers and sector data
};

// A +3 disk's format: from its format record, or the +3's own when it has none.
struct TPlus3Info {
    bool HasSpec = false;
    std::uint8_t SpecFormat = 0; // the format record's first byte: 0 +3, 3 PCW double-sided
    std::uint16_t Sides = 1;
    std::uint16_t Tracks = 40;
    std::uint16_t Sectors = 9;
    std::uint16_t SectorSize = 512;
    std::uint16_t ReservedTracks = 1;
    std::uint16_t BlockSize = 1024;
    std::uint16_t DirectoryBlocks = 2;
    std::uint16_t DirectoryEntries = 64;
    std::uint16_t Blocks = 0;     // data blocks on the disk, the directory's included
    std::uint16_t BlocksUsed = 0; // by the live files and the directory
    std::uint16_t EntriesUsed = 0;
};

struct TVMediaInfo {
    std::uint8_t MediaType = 0;
    std::string FormatName;                 // the format's description, as the user sees it
    MediaFormat Format = MediaFormat::None; // the same format by value; SetMediaFormat keeps the three in step
    std::string DiskName;                   // 8 raw bytes
    std::uint8_t DiskType = 0;
    std::uint8_t FilesTotal = 0;
    std::uint8_t FilesErased = 0;
    std::uint8_t FirstFreeSector = 0;
    std::uint8_t FirstFreeTrack = 0;
    std::uint16_t FreeSectors = 0;
    std::uint16_t DcuSectors = 0;
    std::uint8_t TrackCount = 0;
    std::uint8_t Autoboot = 0;
    std::uint8_t WriteProtected = 0;
    std::uint16_t SectorsPerTrack = 0;
    std::uint16_t BytesPerSector = 0;
    std::string FormattedBy;
    std::string Comment;
    std::uint8_t FilesScanned = 0;
    std::uint8_t ErasedScanned = 0;
    std::int32_t TapeBlockCount = 0;
    std::int32_t TapeFileCount = 0;

    // SCL: the files' sectors, and the archive's sum as stored (in whichever byte order makes it
    // right) and as its bytes add up.
    std::uint32_t SclSectors = 0;
    bool SclHasSum = false;
    std::uint32_t SclStoredSum = 0;
    std::uint32_t SclComputedSum = 0;
    bool SclSumHighByteFirst = false; // the stored sum is right only when read high byte first

    // TZX: the version the header declares, and the texts of the first archive info block.
    std::uint8_t TzxMajorVersion = 0;
    std::uint8_t TzxMinorVersion = 0;
    std::vector<std::pair<std::uint8_t, std::string>> TzxArchiveInfo; // text id, 8-bit text

    // TeleDisk, IMD and CPC DSK: the file system on the disk, the container's facts, and a +3
    // disk's format.
    DiskSystem FileSystem = DiskSystem::TrDos;
    TContainerInfo Container;
    TPlus3Info Plus3;

    // Hobeta: the header's checksum as stored and as its bytes give it.
    std::uint16_t HobetaStoredSum = 0;
    std::uint16_t HobetaComputedSum = 0;
};

struct TFileInfo {
    std::string FileName; // empty while no image is open
    std::uint32_t Attributes = 0;
    std::uint64_t CreationTime = 0;
    std::uint64_t LastAccessTime = 0;
    std::uint64_t LastWriteTime = 0;
    std::int32_t FileSize = 0;
    bool HasCreationTime = false; // false where the file system keeps no creation time
    // What tells this file from another of the same size and times: the volume, the file's index
    // on it (the inode), and the time its status last changed (0 where the system keeps none).
    std::uint32_t VolumeSerialNumber = 0;
    std::uint64_t FileIndex = 0;
    std::uint64_t ChangeTime = 0;
};

// The member of an archive that a medium was read from. FileInfo then holds the archive file's
// facts (its FileName the archive's path) but for FileSize, which is the image's own size, as
// the loaders and the summaries take it; the archive's size is kept here.
struct TArchiveMember {
    bool InArchive = false;       // false for an image that is a file of its own
    std::string Name;             // the member's path as the archive stores it, decoded to UTF-8
    std::int64_t Index = -1;      // among the archive's entries, from 0
    std::int64_t Size = 0;        // the bytes it inflates to
    std::int64_t PackedSize = -1; // the bytes it takes in the archive; -1 where the archive does not tell
    std::int64_t ArchiveSize = 0; // the archive file's size
};

struct TDisk_FileHeader {
    std::string Name; // 8 raw bytes
    std::uint8_t FileType = 0;
    std::uint16_t Start = 0;
    std::uint16_t Length = 0;
    std::uint8_t SectorCount = 0;
    std::uint8_t FirstSector = 0;
    std::uint8_t FirstTrack = 0;
};

inline constexpr std::uint8_t kPlus3ErasedUser = 0xE5;
inline constexpr std::uint32_t kPlus3RecordSize = 128;

// One file of a +3 disk, from its directory entries (its extents): where it lies and what its
// PLUS3DOS header says, never its data.
struct TPlus3_File {
    std::uint8_t User = 0;             // 0 to 15; 0xE5 for an erased file
    std::string Name;                  // 8 bytes, attribute bits cleared
    std::string Extension;             // 3 bytes, attribute bits cleared
    std::uint8_t Attributes = 0;       // bit 0 read-only, bit 1 system, bit 2 archive (the type's bit 7s)
    std::uint16_t Extents = 0;         // directory entries
    std::uint32_t Records = 0;         // 128-byte records of all its extents
    std::uint8_t LastRecordBytes = 0;  // the bytes of the last record that count (CP/M 3); 0 for all
    std::vector<std::uint16_t> Blocks; // in extent order
    bool PastDisk = false;             // a block number beyond the disk's last block
    bool HasHeader = false;            // a PLUS3DOS header in its first record
    bool HeaderSumOk = false;
    std::uint8_t Issue = 0;
    std::uint8_t Version = 0;
    std::uint32_t TotalLength = 0; // the header's file length, the header included
    std::uint8_t HeaderType = 0;   // the tape header's fields: 0 program ... 3 bytes
    std::uint16_t DataLength = 0;
    std::uint16_t Param1 = 0;
    std::uint16_t Param2 = 0;
    // Where the first block lies (logical track, sector index from 0), and the sectors of all.
    bool HasPlace = false;
    std::uint16_t FirstTrack = 0;
    std::uint16_t FirstSector = 0;
    std::uint32_t Sectors = 0;
};

// The raw name bytes of a decoded tape header, kept in place rather than on the heap: a tape of
// a million blocks holds a million of them. Empty for a block that was not decoded.
class TTape_Name {
public:
    static constexpr std::size_t Capacity = 10;

    TTape_Name() = default;
    TTape_Name(std::string_view bytes) { assign(bytes.data(), bytes.size()); }
    TTape_Name(const std::string& bytes) { assign(bytes.data(), bytes.size()); }
    TTape_Name(const char* text) : TTape_Name(std::string_view(text)) {}

    std::string_view view() const { return {m_bytes.data(), m_length}; }
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(view()); }
    bool empty() const { return m_length == 0; }
    std::size_t size() const { return m_length; }

    // Keeps at most Capacity bytes.
    void assign(const char* bytes, std::size_t count)
    {
        m_length = static_cast<std::uint8_t>(count < Capacity ? count : Capacity);
        for (std::size_t i = 0; i < m_length; ++i)
            m_bytes[i] = bytes[i];
    }

    friend bool operator==(const TTape_Name& name, std::string_view bytes) { return name.view() == bytes; }
    friend bool operator!=(const TTape_Name& name, std::string_view bytes) { return name.view() != bytes; }

private:
    std::array<char, Capacity> m_bytes{};
    std::uint8_t m_length = 0;
};

struct TTape_FileHeader {
    TTape_Name Name; // 10 raw bytes when decoded, empty otherwise
    std::uint8_t HeaderType = 0;
    std::uint16_t DataLength = 0;
    std::uint16_t Param1 = 0;
    std::uint16_t Param2 = 0;
};

// Holds offsets and decoded header fields only, never a copy of the block's data.
struct TTape_BlockDescriptor {
    std::int32_t Offset = 0;
    std::uint16_t BlockLength = 0;
    std::uint8_t Flag = 0;
    std::uint8_t Checksum = 0;
    TTape_FileHeader Header;
    std::uint8_t TzxBlockId = 0; // the block's ID on a TZX tape (0x10 standard speed data ...); 0 on TAP and SPC
    // A TZX block that is no tape block of TAP's kind (a pause, a text, a data block longer than
    // a TAP block can be): its row names it (TzxBlockText), and Offset is where its body starts.
    // Every other block, TZX data blocks included, is read as TAP reads its blocks.
    bool TzxNamedBlock = false;
};

// The row texts of the TZX blocks that are no tape blocks of TAP's kind and say something of their
// contents (a pause's length, a text), kept apart from the block records so that a tape of data
// blocks holds nothing more per block, and back to back in one buffer, so that a tape of millions
// of pauses holds little more than their letters. A block named by its kind alone has none.
class TTzx_BlockTexts {
public:
    // The text of a block after those added so far ("Pause 2000 ms", "Text \"Side A\"" ...).
    void add(std::int32_t block, std::string_view text);
    // The text of block `block` (an index in TapeBlocks); empty when it has none.
    std::string_view find(std::size_t block) const;
    // The k-th text added, and its block.
    std::string_view text(std::size_t k) const;
    std::int32_t block(std::size_t k) const { return m_blocks[k]; }

    // The k of block `block`'s text, size() when it has none.
    std::size_t position(std::size_t block) const;

    std::size_t size() const { return m_blocks.size(); }
    bool empty() const { return m_blocks.empty(); }
    std::size_t textBytes() const { return m_bytes.size(); } // the letters of every text
    std::size_t heldBytes() const;                           // everything held, for the benchmarks
    void clear();                                            // and gives the memory back

private:
    std::vector<std::int32_t> m_blocks; // ascending
    std::vector<std::uint32_t> m_ends;  // where each text ends in m_bytes
    std::string m_bytes;
};

// The records of one medium: what a load fills, and what the rows, the status texts and the
// properties dialog read. Between loads nothing else is held: the host file is closed.
struct MediaState {
    TVMediaInfo MediaInfo;
    TFileInfo FileInfo;
    std::vector<TDisk_FileHeader> DiskCatalogue; // at most 128 entries
    std::vector<TTape_BlockDescriptor> TapeBlocks;
    TTzx_BlockTexts TzxBlockTexts;
    // A +3 disk's files, one for each entry of DiskCatalogue (which holds their TR-DOS view:
    // name, start, length and place cut to its fields' widths).
    std::vector<TPlus3_File> Plus3Files;
    TArchiveMember Member;

    void reset();
};

// The four formats, in the order in which they are listed everywhere.
struct FormatDescriptor {
    MediaFormat format;
    const char* shortName;   // "FDI"
    const char* description; // the format's identity, kept in FormatName
    const char* mask;        // "*.fdi"
    std::uint8_t mediaKind;
};
extern const std::array<FormatDescriptor, 4> Formats;

inline constexpr const char* FdiDescription = "FDI: Varnoth's Floppy Disk Image format";
inline constexpr const char* TrdDescription = "TRD: Technology Research's native format";
inline constexpr const char* TapDescription = "TAP: Pelmar's virtual tape format";
inline constexpr const char* SpcDescription = "SPC: Tape format by Corvisk & Heddrin";

// The formats beyond the four: the extension is tried against them after the four, and the open
// dialog's filter leaves them to "Any files". A mask may hold several patterns between ";",
// and "?" stands for any one character.
extern const std::array<FormatDescriptor, 6> MoreFormats;

inline constexpr const char* SclDescription = "SCL: TR-DOS file archive format";
inline constexpr const char* TzxDescription = "TZX: ZXTape! block tape format";
inline constexpr const char* Td0Description = "TD0: TeleDisk floppy disk image";
inline constexpr const char* ImdDescription = "IMD: ImageDisk floppy disk image";
inline constexpr const char* DskDescription = "DSK: CPC DSK floppy disk image";
inline constexpr const char* HobetaDescription = "HOB: Hobeta file, one TR-DOS file with its header";

inline constexpr const char* TapeKindText = "ZX Spectrum virtual tape";
inline constexpr const char* DiskKindText = "ZX Spectrum virtual floppy disk";

// The descriptor of a format, from the six above; MediaFormat::None gives one with empty texts
// and no media kind.
const FormatDescriptor& Descriptor(MediaFormat format);

// Sets the format of a medium by value, and with it the two fields that go with it: MediaType
// (the format's kind) and FormatName (its description).
void SetMediaFormat(TVMediaInfo& info, MediaFormat format);

// "Any supported formats|*.fdi;*.trd;*.tap;*.spc|FDI: ...|*.fdi|...|Any files (*.*)|*.*"
std::string OpenDialogFilter();

// The descriptor whose extension equals ext exactly (".fdi" ...), or matches one of its mask's
// patterns, or nullptr: the four first, then the others.
const FormatDescriptor* FormatForExtension(std::string_view ext);

// ---- opening an image ----

// A path as it is opened: the extension of its file-name part, lower-cased, chooses the format,
// and a path without one is an FDI image with ".fdi" appended. A name of none of the six formats
// but of an archive (".zip", ".7z", ".rar", ".tar" and its compressed forms, ".gz", ".bz2", ".xz")
// names the archive's image: its only one, or the member named.
struct ImageName {
    std::string path;                         // the path to open
    const FormatDescriptor* format = nullptr; // nullptr when the extension names no format (and for an archive)
    bool archive = false;                     // the path is an archive's
    std::string member;                       // the member's name as listed; empty: the archive's only image
    std::int64_t memberIndex = -1; // the member's index as listed, which spares a second listing; -1: by name
};
ImageName ResolveImageName(std::string_view path);
// The image `member` (its name as listed, and its index where known) of the archive at `path`.
ImageName ArchiveMemberName(std::string_view path, std::string_view member, std::int64_t memberIndex = -1);

enum class LoadResult {
    Loaded,
    UnsupportedFormat, // nothing was changed or reported: the caller reports in its own words
    OpenFailed,        // the host file, or the archive's member, could not be opened (reported); FileInfo is as it was
    LoadFailed,        // the medium could not be loaded (reported); FileInfo is the failed file's
};

// How far a load got, for a caller that shows what a failed load still read. The records stay
// as the loader left them; this only says which of them are whole.
struct LoadProgress {
    bool walkBegun = false;       // the catalogue walk of a disk, or the block walk of a tape, was started
    std::size_t recordsWhole = 0; // the leading entries of DiskCatalogue or TapeBlocks that were read whole
    std::int64_t tapeDamage = -1; // a tape's file offset where the first block not read whole starts; -1 if none
    // An archive whose files' sectors run past its end: the first file whose sectors it does not
    // hold whole, its catalogue entry and those before it read whole all the same. -1 if none.
    std::int64_t firstCutFile = -1;
    // The walk stopped at what a medium holds at most (kMaxTapeBlocks ...), not at damage: what
    // lies from tapeDamage on is not listed, though it may well be readable.
    bool capped = false;
};

// The one way to open an image: sets MediaType and FormatName from the name's format, runs
// beforeOpen, opens the host file under the name made absolute against the current folder, and
// loads the medium into media. The host file is closed again whatever happens. When progress is
// given it says how far the load got.
LoadResult LoadImageFile(const ImageName& image, MediaState& media, const std::function<void()>& beforeOpen = {},
                         LoadProgress* progress = nullptr);
LoadResult LoadImageFile(std::string_view path, MediaState& media, const std::function<void()>& beforeOpen = {},
                         LoadProgress* progress = nullptr);

// The two steps of a load over a stream of one's own: the open fills FileInfo and leaves the
// stream open; the load reads the medium that MediaType and FormatName name and releases the
// stream on every way out.
bool OpenMediaFile(const std::string& fullPath, MediaState& media, FileStreaming::FileStreamRef& stream);
bool LoadMedia(MediaState& media, FileStreaming::FileStreamRef& stream, LoadProgress* progress = nullptr);

// ---- reading the records ----

// Cuts a failed load's records to the ones `progress` says were read whole, and sets the counts of
// what is left (blocks and files of a tape; entries, erased entries and autoboot of a disk), so
// that the medium lists like a loaded one.
void KeepWholeRecords(MediaState& media, const LoadProgress& progress);

// The tape files among the first `count` blocks: headers followed by the block whose payload
// they announce (what a tape load counts into TapeFileCount).
std::int32_t CountTapeFiles(const std::vector<TTape_BlockDescriptor>& blocks, std::size_t count);

// Whether disk file `index` is erased: a TR-DOS name that begins with the erased mark, a +3
// entry of the erased user.
bool IsErasedFile(const MediaState& media, std::size_t index);

// The size of a +3 file: its header's length, or its CP/M length without one (to the byte where
// the directory says how much of the last record counts).
std::uint32_t Plus3FileSize(const TPlus3_File& file);
// Its CP/M length alone: its records, to the byte where the directory says so.
std::uint32_t Plus3CpmSize(const TPlus3_File& file);

// A +3 file's name as the rows show it: "NAME.EXT" without the padding, and "3:" before it in
// user area 3 (any area but 0).
std::string Plus3FileName(const TPlus3_File& file);

// Sets Autoboot: 1 when the catalogue holds a BASIC file named "boot".
void DetectAutoboot(MediaState& media);

// The bytes that disk file `index` counts for in a selection; 0 outside the catalogue.
std::uint16_t FileOccupiedSize(const MediaState& media, std::uint16_t index);
// What disk file `index` most likely is, from its catalogue fields; empty outside the catalogue.
// The text of DescribeNativeFile (NativeTypes.h), which gives the file's kind with it.
std::string DescribeNativeType(const MediaState& media, std::uint16_t index);

// Where the bytes of file `index` of an SCL archive start in the archive: after the headers, the
// sectors of the files before it. -1 outside the catalogue.
std::int64_t SclFileOffset(const MediaState& media, std::uint16_t index);

// "TZX: " and what a block without Spectrum data is ("TZX: Pause 2000 ms"); empty for a block of
// data and outside the tape. A block with a text of its own in TzxBlockTexts shows the prefix and
// that text.
inline constexpr std::string_view kTzxRowPrefix = "TZX: ";
std::string TzxBlockText(const MediaState& media, std::size_t index);

// The checksum of a Hobeta header's first 15 bytes: the sum of each byte times 257 plus its place.
std::uint16_t HobetaChecksum(const std::uint8_t* header);

// Windows-1252 display text of raw ZX bytes; byte 1 shows as a dagger on a disk only.
std::string ZxToDisplayText(std::string_view bytes, std::uint8_t mediaType);
// The same text appended to `text`: for callers that render many names into one buffer.
void AppendZxDisplayText(std::string& text, std::string_view bytes, std::uint8_t mediaType);

} // namespace zxMedia
