#pragma once
// The bytes of one record of a loaded medium, read again from its image: the data of a disk file
// or the flag, payload and checksum of a tape block. The image is opened read-only for each
// read, only the record's own bytes are read, and nothing is read at all when the file on disk
// is no longer the one that was loaded. The records themselves are never changed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "ReportUnitError.h"
#include "zxMedia.h"

namespace ContentReader {

inline constexpr const char* UnitName = "ContentReader";

// All errors but the one warning: a failed read shows nothing of the record.
enum MessageId : std::uint16_t {
    msgImageChanged = 1,      // another file or another version of it (size, times, volume, index), or gone
    msgNoSuchRecord = 2,      // no record of that index in the medium's catalogue
    msgSectorPastEnd = 3,     // a sector of the file lies beyond the end of the image
    msgSectorMissing = 4,     // the track holds no sector of that number
    msgBadSector = 5,         // an FDI sector read with no size
    msgShortSector = 6,       // an FDI sector of fewer than 256 bytes
    msgBlockCutShort = 7,     // a tape block too short for its flag and checksum, or past the end
    msgLengthPastSectors = 8, // warning: the catalogue's length is more than the file's sectors hold
    msgNoTapeData = 9,        // a TZX block that is no tape block: a pause, a text, a group
    msgImageUnreadable = 10,  // the file became a folder, a FIFO or a device, or cannot be opened: the reason follows
    msgContainerUnreadable = 11, // a disk container that loaded could not be opened again
};
extern const veltrane::UnitReporter Reporter;

void ReportUnitError(std::uint16_t id, std::string_view callerText, veltrane::DialogType type);

using Bytes = std::vector<std::uint8_t>;

// The bytes that disk file `index` holds: its sectors from FirstTrack and FirstSector on (in an
// SCL archive, after the sectors of the files before it), cut to its Length; a BASIC file ('B')
// keeps its program and variables, and the 0x80 0xAA mark and the auto-start line after them
// where the file has them. A file whose sectors hold less than that gives what they hold, after a
// warning. A +3 file gives its bytes after its PLUS3DOS header, as many as the header says (or its
// CP/M length without one).
bool ReadDiskFile(const zxMedia::MediaState& media, std::size_t index, Bytes& bytes);

// Every sector of disk file `index`, whole, whatever its length says: SectorCount x 256 bytes, as
// a copy of the file to another disk takes them.
bool ReadDiskFileSectors(const zxMedia::MediaState& media, std::size_t index, Bytes& bytes);

struct TapeBlockBytes {
    std::uint8_t Flag = 0;
    Bytes Payload; // the bytes between flag and checksum
    std::uint8_t Checksum = 0;
};

// Tape block `index` of a TAP, SPC or TZX tape; a TZX block that carries no tape block (a pause,
// a text) is refused.
bool ReadTapeBlock(const zxMedia::MediaState& media, std::size_t index, TapeBlockBytes& block);

// What checking a disk file's sectors found: each of its sectors (SectorCount of them) inside the
// image with its 256 bytes, or the first one that is not.
enum class SectorCheck : std::uint8_t {
    Unchecked, // the check did not reach the file: the image is not the one loaded, or a read failed
    Whole,
    PastEnd, // a sector lies past the end of the image (or on a track that it does not hold)
    Missing, // the track lists no such sector: an FDI without its sector header
    Bad,     // an FDI sector read with no size
    Short,   // an FDI sector of fewer than 256 bytes
};

// Checks the sectors of every disk file, in catalogue order, in one pass over the image opened
// once; checks[i] is file i's verdict. Nothing of the files is read: each sector is found through
// the image's sector map (an FDI's track and sector headers) and must lie inside the image. Each
// file that fails is reported as an error that names its first bad sector and the file's index.
// False after a report when the image is not the one loaded or cannot be read.
bool CheckDiskFiles(const zxMedia::MediaState& media, std::vector<SectorCheck>& checks);

// Whether record `index` is of a kind that the reader serves: every disk file, and every tape
// block but a TZX block that carries no tape block. Damage is found only by reading.
bool HoldsBytes(const zxMedia::MediaState& media, std::size_t index);

// Called with a tape block's index and its bytes from the flag to the checksum (BlockLength of
// them, which a damaged block may make fewer than two). The bytes are valid during the call only.
using TapeBlockVisitor = std::function<void(std::size_t index, const std::uint8_t* bytes, std::size_t length)>;

// Every tape block that HoldsBytes, in catalogue order, in one pass over the image opened once: the
// way to look at all of them, where ReadTapeBlock opens the image for each (a disk has none to
// visit). False after a report when the image is not the one loaded or cannot be read; the blocks
// visited until then stay visited.
bool VisitTapeBlocks(const zxMedia::MediaState& media, const TapeBlockVisitor& visit);

// Called as the visitor is; returns the index of the next block wanted, after this one: the walk
// goes on at the first block from there that HoldsBytes. An index at or past the tape's end, or one
// not after this block, ends the walk.
using TapeBlockWalker = std::function<std::size_t(std::size_t index, const std::uint8_t* bytes, std::size_t length)>;

// The tape blocks that a walker asks for, from the first that HoldsBytes at or after `first`, in one
// pass over the image opened once; only the blocks asked for are read, so a few blocks far apart
// cost no more than their own bytes. False as VisitTapeBlocks is.
bool WalkTapeBlocks(const zxMedia::MediaState& media, std::size_t first, const TapeBlockWalker& walk);

} // namespace ContentReader
