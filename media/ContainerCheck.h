#pragma once
// What a disk container's own headers say, checked before any of it is handed to the library
// that decodes it: every count, size and offset is bounded, every block lies inside the file, a
// TeleDisk image's advanced compression is undone here with a bound on what it may expand to, and
// a container cut short is cut back to its last whole track. What passes is the copy that the
// library reads; nothing in it can make the library allocate beyond these bounds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zxMedia {

// The bounds on a container: its file, and the disk it describes once decoded.
inline constexpr std::size_t kMaxContainerBytes = 4u << 20;
inline constexpr unsigned kMaxContainerCylinders = 96;
inline constexpr unsigned kMaxContainerHeads = 2;
inline constexpr unsigned kMaxTrackSectors = 40;
inline constexpr unsigned kMaxSectorSizeCode = 6; // 128 << 6 = 8192 bytes
inline constexpr std::size_t kMaxSectorBytes = 128u << kMaxSectorSizeCode;

enum class ContainerKind : std::uint8_t { None, Dsk, Edsk, TeleDisk, Imd };

// Why a container was refused.
enum class ContainerFault : std::uint8_t {
    None,
    Unknown,    // none of the containers read here
    TooLarge,   // the file, or what its compression expands to, is larger than any disk
    BadHeader,  // a count or size in a header is out of bounds; `detail` says which
    Compressed, // a compression that is not read (a squeezed image)
    NoTracks,   // cut short before its first whole track
};

struct TeleDiskFacts {
    bool advanced = false;   // the "td" images, compressed
    bool headerCrcOk = true; // the CRC of the 12-byte header
    bool hasComment = false;
    bool commentCrcOk = true;
    std::string comment; // lines joined by new lines
    // The date of the comment block: year (full), month 1-12, day, hour, minute, second.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    unsigned badTrackHeaders = 0; // track headers whose CRC is wrong
    unsigned badSectorCrcs = 0;   // sectors whose data does not give their CRC
};

struct ContainerCheck {
    ContainerKind kind = ContainerKind::None;
    ContainerFault fault = ContainerFault::None;
    std::string detail;        // what was out of bounds, for the report
    bool cut = false;          // the file ended inside a track: the tracks after it were dropped
    unsigned tracksInFile = 0; // the track blocks that the file holds whole
    TeleDiskFacts teleDisk;    // for a TeleDisk image
    const char* driver = "";   // the library's name of the container's driver
};

// Checks the container in `bytes` and turns it into the copy that the library reads (a TeleDisk
// image decompressed, a container cut short ended after its last whole track). With a fault the
// bytes are left in any state.
ContainerCheck CheckContainer(std::vector<std::uint8_t>& bytes);

// The TeleDisk CRC (polynomial 0xA097, no reflection, starting at 0) of `count` bytes.
std::uint16_t TeleDiskCrc(const std::uint8_t* bytes, std::size_t count, std::uint16_t crc = 0);

// Undoes TeleDisk's advanced compression (LZSS with adaptive Huffman codes, over a 4 KB window)
// of `input` into `output`, at most `limit` bytes of it; false when it would expand beyond that.
bool ExpandTeleDiskLzh(const std::uint8_t* input, std::size_t size, std::vector<std::uint8_t>& output,
                       std::size_t limit);

} // namespace zxMedia
