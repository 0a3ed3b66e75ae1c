#pragma once
// Disk and tape images assembled in memory: a test reads like the fault it shows, and the samples,
// the benchmark media and the fuzz seeds are made the same way.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace imagebuilders {

using Bytes = std::vector<std::uint8_t>;

// A stored BASIC line: its number high byte first, its length low byte first, the body and ENTER.
Bytes basicLine(std::uint16_t number, const std::string& body);

// A BASIC file as TR-DOS keeps it on a disk: the program and its variables, then the mark
// 0x80 0xAA and the auto-start line.
Bytes trDosBasic(const Bytes& programAndVariables, std::uint16_t autoStartLine);

// A TR-DOS disk: catalogue, system sector and file data, written as TRD or FDI.
class DiskImageBuilder {
public:
    DiskImageBuilder(); // disk type 22 (80 tracks, 2 sides), label "TESTDISK", empty catalogue

    DiskImageBuilder& diskType(std::uint8_t type);
    DiskImageBuilder& label(const std::string& eightBytes);
    // Adds a catalogue entry; name padded with spaces to 8 bytes (raw bytes kept).
    // Track and sector follow the previous file unless given.
    DiskImageBuilder& addFile(const std::string& name, char type, std::uint16_t start, std::uint16_t length,
                              std::uint8_t sectorCount);
    DiskImageBuilder& addFileAt(const std::string& name, char type, std::uint16_t start, std::uint16_t length,
                                std::uint8_t sectorCount, std::uint8_t firstSector, std::uint8_t firstTrack);
    // Adds a file with its contents at the next free sector; the sectors are those the data fills.
    // The catalogue length is given apart, since a BASIC file keeps more than its program.
    DiskImageBuilder& addFileData(const std::string& name, char type, std::uint16_t start, std::uint16_t length,
                                  const Bytes& data);
    DiskImageBuilder& eraseFile(int index); // first name byte := 1, erased count + 1
    // The system sector's declared counts follow the catalogue unless overridden.
    DiskImageBuilder& filesTotal(std::uint8_t count);
    DiskImageBuilder& filesErased(std::uint8_t count);
    DiskImageBuilder& formatMark(std::uint16_t mark);        // offset 223 (default 0)
    DiskImageBuilder& sectorsPerTrackByte(std::uint8_t spt); // offset 231 (default 16)
    // Raw access after layout: a byte of the 2304-byte track-0 area (catalogue + system sector).
    DiskImageBuilder& poke(int offsetInTrack0, std::uint8_t value);
    // Leaves the catalogue without an end marker: with fill128 the free slots get generated files, without it
    // they get filler bytes (0xE5) that a walk reads as entries. Either way a walk finds 128 entries.
    DiskImageBuilder& noEndMarker(bool fill128 = true);

    // A plain TRD dump; size 0 means the size that the disk type implies.
    Bytes trd(std::size_t size = 0) const;

    // The files as an SCL archive, in catalogue order, each with its sectors (its data, or zeros),
    // then the sum of every byte before it; sumDelta is added to the stored sum. The system
    // sector's values and the files' places are not kept: the archive has neither.
    Bytes scl(std::uint32_t sumDelta = 0) const;

    struct FdiOptions {
        std::uint16_t cylinders = 80;
        std::uint16_t heads = 2;
        std::uint8_t writeProtect = 0;
        std::string comment = "";
        std::uint16_t extraHeaderLength = 0;
        std::uint8_t sectorFlags = 0x02; // 256-byte sectors
        int badSectorIndex = -1;         // track 0's header at this index gets flags 0
        // The order in which every track lists its sectors and stores their data, as sector
        // numbers 1 to 16 (a dump keeps the order that passed the head). Empty: 1 to 16.
        std::vector<std::uint8_t> sectorOrder;
        bool unnumbered = false;    // every sector header carries number 0
        bool omitTrackData = false; // only track 0's data is stored
    };
    Bytes fdi(const FdiOptions& options) const;
    Bytes fdi() const { return fdi(FdiOptions{}); }

    // File offsets of the FDI that fdi(options) writes, for tests that damage it.
    static std::size_t fdiTrackHeadersOffset(const FdiOptions& options) { return 14u + options.extraHeaderLength; }
    static std::size_t fdiCommentOffset(const FdiOptions& options);
    static std::size_t fdiDataOffset(const FdiOptions& options);

    // Image size that a disk type implies (655360 for an unknown type).
    static std::size_t sizeForType(std::uint8_t type);

private:
    struct Entry {
        std::string name;
        std::uint8_t type;
        std::uint16_t start;
        std::uint16_t length;
        std::uint8_t sectorCount;
        std::uint8_t firstSector;
        std::uint8_t firstTrack;
        Bytes data; // written at the file's sectors, when given
    };
    Bytes track0() const; // the 4096 bytes of logical track 0
    Bytes disk(std::size_t size) const;

    std::uint8_t m_diskType = 22;
    std::string m_label = "TESTDISK";
    std::vector<Entry> m_entries;
    int m_filesTotal = -1; // -1: follow the catalogue
    int m_filesErased = -1;
    int m_erasedCount = 0;
    std::uint16_t m_formatMark = 0;
    std::uint8_t m_spt = 16;
    std::vector<std::pair<int, std::uint8_t>> m_pokes;
    bool m_noEndMarker = false;
    bool m_fill128 = true;
    int m_nextSector = 0;
    int m_nextTrack = 1;
};

// A tape of blocks, written as TAP (length counts flag and checksum) or SPC (payload only).
class TapeBuilder {
public:
    // A 19-byte header block (flag 0) with a 10-byte name padded with spaces.
    TapeBuilder& header(std::uint8_t type, const std::string& name, std::uint16_t dataLength, std::uint16_t param1,
                        std::uint16_t param2);
    // A data block of the given payload length (flag 255, payload bytes 0..).
    TapeBuilder& data(std::uint16_t payloadLength, std::uint8_t flag = 0xFF);
    // Any block: flag, payload (checksum computed).
    TapeBuilder& block(std::uint8_t flag, const Bytes& payload);
    // A program header followed by its data block (param1 32768: no auto-start line).
    TapeBuilder& file(const std::string& name, std::uint16_t payloadLength);

    Bytes tap() const;
    Bytes spc() const;
    std::size_t blockCount() const { return m_blocks.size(); }
    // Each block's bytes as the tape holds them: flag, payload, checksum.
    std::vector<Bytes> blockBytes() const;

private:
    struct Block {
        std::uint8_t flag;
        Bytes payload;
    };
    // Every block after its length word, which counts all its bytes less `uncounted` (a TAP's
    // the flag and the checksum too, an SPC's the payload alone).
    Bytes frame(std::size_t uncounted) const;
    std::vector<Block> m_blocks;
};

// A TZX tape: the header, then blocks by ID. The data blocks take a block's bytes as a TAP block
// holds them after its length word (flag, payload, checksum).
class TzxBuilder {
public:
    explicit TzxBuilder(std::uint8_t major = 1, std::uint8_t minor = 20);

    TzxBuilder& standard(const Bytes& data, std::uint16_t pauseMs = 1000); // 0x10
    TzxBuilder& turbo(const Bytes& data);                                  // 0x11 with the ROM's timings
    TzxBuilder& pureData(const Bytes& data);                               // 0x14
    TzxBuilder& tape(const TapeBuilder& tape);                             // every block as a 0x10
    TzxBuilder& pause(std::uint16_t ms);                                   // 0x20
    TzxBuilder& groupStart(const std::string& name);                       // 0x21
    TzxBuilder& text(const std::string& text);                             // 0x30
    TzxBuilder& archiveInfo(const std::vector<std::pair<std::uint8_t, std::string>>& texts); // 0x32
    // Any block: the ID and the bytes that follow it, as the file holds them.
    TzxBuilder& block(std::uint8_t id, const Bytes& body);

    // A tape with one block of every ID of version 1.20 and one of a later ID, 0x4B, in ID order
    // but for that one, less the IDs left out; everyBlockNames gives each block's ID and what its
    // row names (empty for the data blocks: a header, then its body as turbo and as pure data).
    static TzxBuilder everyBlock(const std::vector<std::uint8_t>& leaveOut = {});
    static std::vector<std::pair<std::uint8_t, std::string>>
    everyBlockNames(const std::vector<std::uint8_t>& leaveOut = {});

    Bytes tzx() const;
    std::size_t blockCount() const { return m_blockEnds.size(); }
    // The file's length after the header and after each block.
    std::vector<std::size_t> blockEnds() const;

private:
    Bytes m_bytes;
    std::vector<std::size_t> m_blockEnds;
};

// A zip of `count` empty members ("empty/0.txt", "empty/1.txt" ...), stored, each a local header
// and a central directory entry, with Zip64's end records past 65,535 members: the archive of
// tiny entries whose whole central directory a zip reader may hold in memory.
Bytes zipOfEmptyMembers(std::size_t count);

// Writes bytes into a fresh temporary folder that is removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string write(const std::string& name, const Bytes& bytes) const; // returns the full path
    std::string file(const std::string& name) const;                      // full path, not created

private:
    std::string m_path;
};

} // namespace imagebuilders
