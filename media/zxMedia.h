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
enum class MediaFormat : std::uint8_t { None, Fdi, Trd, Tap, Spc, Scl, Tzx };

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
};

struct TFileInfo {
    std::string FileName; // empty while no image is open
    std::uint32_t Attributes = 0;
    std::uint64_t CreationTime = 0;
    std::uint64_t LastAccessTime = 0;
    std::uint64_t LastWriteTime = 0;
    std::int32_t FileSize = 0;
    bool HasCreationTime = false; // false where the file system keeps no creation time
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

// Two formats beyond the four: the extension is tried against them after the four, and the open
// dialog's filter leaves them to "Any files".
extern const std::array<FormatDescriptor, 2> MoreFormats;

inline constexpr const char* SclDescription = "SCL: TR-DOS file archive format";
inline constexpr const char* TzxDescription = "TZX: ZXTape! block tape format";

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

// The descriptor whose extension equals ext exactly (".fdi" ...), or nullptr: the four first,
// then SCL and TZX.
const FormatDescriptor* FormatForExtension(std::string_view ext);

// ---- opening an image ----

// A path as it is opened: the extension of its file-name part, lower-cased, chooses the format,
// and a path without one is an FDI image with ".fdi" appended.
struct ImageName {
    std::string path;                         // the path to open
    const FormatDescriptor* format = nullptr; // nullptr when the extension names no format
};
ImageName ResolveImageName(std::string_view path);

enum class LoadResult {
    Loaded,
    UnsupportedFormat, // nothing was changed or reported: the caller reports in its own words
    OpenFailed,        // the host file could not be opened (reported); FileInfo is as it was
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

// Windows-1252 display text of raw ZX bytes; byte 1 shows as a dagger on a disk only.
std::string ZxToDisplayText(std::string_view bytes, std::uint8_t mediaType);
// The same text appended to `text`: for callers that render many names into one buffer.
void AppendZxDisplayText(std::string& text, std::string_view bytes, std::uint8_t mediaType);

} // namespace zxMedia
