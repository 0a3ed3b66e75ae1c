/*
 * Builds disk, tape and archive images in memory, byte by byte, and writes them to disk inside a
 * temporary folder that is deleted with its owner. The disk builder gathers directory entries and
 * overrides; track0() turns them into the directory and system sector, disk() lays file data over
 * that, and both trd() and fdi() start from disk(), while scl() serialises the entries directly.
 * Tape blocks are kept as flag and payload until they are framed with length words or passed to
 * the TZX builder, which appends straight to its output and notes where blocks end. Call order
 * matters for the disk builder, because a file added without a position starts where the previous
 * one ended.
 */
#include "ImageBuilders.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <stdexcept>
#include <system_error>

#if !defined(_WIN32)
#include <unistd.h>
#else
#include <random>
#endif

namespace imagebuilders {

// The length word counts the body and the closing 0x0D but not the four bytes before them, so a
// body of 65534 bytes is the longest that it can describe.
Bytes basicLine(std::uint16_t number, const std::string& body)
{
    // Sized once and filled in place: one allocation, and no growth out of a four-byte
    // initializer list, which GCC 12 at -O3 took for a copy past its end (-Warray-bounds).
    const std::size_t length = body.size() + 1;
    Bytes line(4 + length);
    line[0] = static_cast<std::uint8_t>(number >> 8);
    line[1] = static_cast<std::uint8_t>(number & 0xFF);
    line[2] = static_cast<std::uint8_t>(length & 0xFF);
    line[3] = static_cast<std::uint8_t>(length >> 8);
    std::copy(body.begin(), body.end(), line.begin() + 4);
    line.back() = 0x0D;
    return line;
}

Bytes trDosBasic(const Bytes& programAndVariables, std::uint16_t autoStartLine)
{
    Bytes file = programAndVariables;
    file.insert(file.end(), {0x80, 0xAA, static_cast<std::uint8_t>(autoStartLine & 0xFF),
                             static_cast<std::uint8_t>(autoStartLine >> 8)});
    return file;
}

namespace {

constexpr int kSectorSize = 256;
constexpr int kSectorsPerTrack = 16;
constexpr int kTrackSize = kSectorSize * kSectorsPerTrack;
constexpr int kEntrySize = 16;
constexpr int kMaxEntries = 128;
// The directory's 128 entries of 16 bytes fill exactly the 2048 bytes before this offset, so one
// entry more would run into the system sector.
constexpr int kSystemSector = 8 * kSectorSize;

// Overwrites two bytes that must already exist, low byte first; appendWord() is the variant that
// grows the buffer.
void putWord(Bytes& bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void appendWord(Bytes& bytes, std::uint16_t value)
{
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Low byte first, so that 0x04034B50 comes out as 50 4B 03 04.
void appendLong(Bytes& bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF));
}

// The result has exactly `width` characters, whether the text is cut or filled with spaces; the
// fixed-size name fields depend on that.
std::string padded(const std::string& text, std::size_t width)
{
    std::string out = text.substr(0, std::min(text.size(), width));
    out.resize(width, ' ');
    return out;
}

// Logical tracks with all sides counted. An unknown type falls into the default and gets 160, so
// that a deliberately odd type byte still yields a full-size image.
int tracksForType(std::uint8_t type)
{
    switch (type) {
    case 23:
    case 24:
        return 80;
    case 25:
        return 40;
    default:
        return 160;
    }
}

} // namespace

// ---- DiskImageBuilder ----

DiskImageBuilder::DiskImageBuilder() = default;

DiskImageBuilder& DiskImageBuilder::diskType(std::uint8_t type)
{
    m_diskType = type;
    return *this;
}

DiskImageBuilder& DiskImageBuilder::label(const std::string& eightBytes)
{
    m_label = eightBytes;
    return *this;
}

// Places the file at the running free position, which addFileAt() then moves on. The track is
// narrowed to a byte, so positions past track 255 cannot be expressed.
DiskImageBuilder& DiskImageBuilder::addFile(const std::string& name, char type, std::uint16_t start,
                                            std::uint16_t length, std::uint8_t sectorCount)
{
    return addFileAt(name, type, start, length, sectorCount, static_cast<std::uint8_t>(m_nextSector),
                     static_cast<std::uint8_t>(m_nextTrack));
}

DiskImageBuilder& DiskImageBuilder::addFileAt(const std::string& name, char type, std::uint16_t start,
                                              std::uint16_t length, std::uint8_t sectorCount, std::uint8_t firstSector,
                                              std::uint8_t firstTrack)
{
    // The name is padded here to its eight characters, since track0() and scl() copy the whole
    // string into an eight-byte field. The data stays empty unless addFileData() fills it in.
    m_entries.push_back(Entry{
        padded(name, 8), static_cast<std::uint8_t>(type), start, length, sectorCount, firstSector, firstTrack, {}});
    // The free position follows the file just added, even when that one was placed before earlier
    // files. A file of 5 sectors at track 1, sector 14 gives 16 + 14 + 5 = 35, which is track 2,
    // sector 3.
    const int linear = firstTrack * kSectorsPerTrack + firstSector + sectorCount;
    m_nextSector = linear % kSectorsPerTrack;
    m_nextTrack = linear / kSectorsPerTrack;
    return *this;
}

DiskImageBuilder& DiskImageBuilder::addFileData(const std::string& name, char type, std::uint16_t start,
                                                std::uint16_t length, const Bytes& data)
{
    // Rounds up to whole sectors: 257 bytes take 2 and no bytes take 0. The count is one byte,
    // which limits the data to 255 sectors, or 65280 bytes. `length` goes into the directory as
    // given and is not checked against the data.
    const auto sectors = static_cast<std::uint8_t>((data.size() + kSectorSize - 1) / kSectorSize);
    addFile(name, type, start, length, sectors);
    // addFile() has just appended the entry, so the last one is the one that owns this data.
    m_entries.back().data = data;
    return *this;
}

// Marks the entry as TR-DOS does, with 1 as the first character of the name. The entry keeps its
// place, data and sectors, so the free space does not grow and the indexes of other files stay
// valid. An index outside the list throws std::out_of_range.
DiskImageBuilder& DiskImageBuilder::eraseFile(int index)
{
    Entry& entry = m_entries.at(static_cast<std::size_t>(index));
    entry.name[0] = '\x01';
    ++m_erasedCount;
    return *this;
}

// Replaces the number that track0() would take from the entries. Zero is an override too, because
// track0() treats only a negative member as not set.
DiskImageBuilder& DiskImageBuilder::filesTotal(std::uint8_t count)
{
    m_filesTotal = count;
    return *this;
}

DiskImageBuilder& DiskImageBuilder::filesErased(std::uint8_t count)
{
    m_filesErased = count;
    return *this;
}

DiskImageBuilder& DiskImageBuilder::formatMark(std::uint16_t mark)
{
    m_formatMark = mark;
    return *this;
}

DiskImageBuilder& DiskImageBuilder::sectorsPerTrackByte(std::uint8_t spt)
{
    m_spt = spt;
    return *this;
}

// Pokes are kept and applied in order at the end of track0(), so they win over computed fields and
// a later one wins over an earlier one. They show in trd() and fdi() but not in scl(), which does
// not use track0().
DiskImageBuilder& DiskImageBuilder::poke(int offsetInTrack0, std::uint8_t value)
{
    m_pokes.emplace_back(offsetInTrack0, value);
    return *this;
}

// Produces a directory in which no zero byte ends the list: either all 128 entries are taken, or
// track0() fills the unused ones with 0xE5. Call it after the real files when filling, since
// entries past the 128th do not reach the directory.
DiskImageBuilder& DiskImageBuilder::noEndMarker(bool fill128)
{
    m_noEndMarker = true;
    m_fill128 = fill128;
    if (fill128) {
        char name[16];
        while (m_entries.size() < static_cast<std::size_t>(kMaxEntries)) {
            // The number is the entry's own index, so after three real files the first filler is
            // FILL003. Each filler also takes one sector and moves the free position on.
            std::snprintf(name, sizeof name, "FILL%03d", static_cast<int>(m_entries.size()));
            addFile(name, 'C', 32768, 256, 1);
        }
    }
    return *this;
}

// For example, type 25 gives 40 * 4096 = 163840 bytes, and a type that falls to the default gives
// 655360.
std::size_t DiskImageBuilder::sizeForType(std::uint8_t type)
{
    return static_cast<std::size_t>(tracksForType(type)) * kTrackSize;
}

Bytes DiskImageBuilder::track0() const
{
    Bytes bytes(kTrackSize, 0);
    // Only the first 128 entries fit the directory; sectors of later ones are not counted as used
    // either.
    const std::size_t count = std::min(m_entries.size(), static_cast<std::size_t>(kMaxEntries));
    int usedSectors = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const Entry& e = m_entries[i];
        const std::size_t at = i * kEntrySize;
        std::copy(e.name.begin(), e.name.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        bytes[at + 8] = e.type;
        putWord(bytes, at + 9, e.start);
        putWord(bytes, at + 11, e.length);
        bytes[at + 13] = e.sectorCount;
        bytes[at + 14] = e.firstSector;
        bytes[at + 15] = e.firstTrack;
        usedSectors += e.sectorCount;
    }
    // The buffer starts as zeros, and a zero first byte marks the end of a TR-DOS directory.
    // Overwriting all unused entries removes that mark; with 128 entries the range is empty.
    if (m_noEndMarker && !m_fill128)
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(count * kEntrySize),
                  bytes.begin() + kMaxEntries * kEntrySize, std::uint8_t{0xE5});

    // Track 0 is never free, so its 16 sectors come off the total: 160 tracks with 10 used sectors
    // leave 2560 - 16 - 10 = 2534. Files that claim more than the disk holds give 0 rather than a
    // negative number.
    const int freeSectors = std::max(0, tracksForType(m_diskType) * kSectorsPerTrack - kSectorsPerTrack - usedSectors);
    putWord(bytes, kSystemSector + 223, m_formatMark);
    // The first free sector and track are those left by the last file added, not the highest
    // position in use.
    bytes[kSystemSector + 225] = static_cast<std::uint8_t>(m_nextSector);
    bytes[kSystemSector + 226] = static_cast<std::uint8_t>(m_nextTrack);
    bytes[kSystemSector + 227] = m_diskType;
    // Negative means that no override was set. The computed count takes in erased entries, as they
    // still occupy their places in the directory.
    bytes[kSystemSector + 228] =
        static_cast<std::uint8_t>(m_filesTotal >= 0 ? m_filesTotal : static_cast<int>(m_entries.size()));
    putWord(bytes, kSystemSector + 229, static_cast<std::uint16_t>(std::min(freeSectors, 0xFFFF)));
    bytes[kSystemSector + 231] = m_spt;
    // Bytes 234 to 242, nine spaces; the end of the range is exclusive.
    std::fill(bytes.begin() + kSystemSector + 234, bytes.begin() + kSystemSector + 243, std::uint8_t{' '});
    bytes[kSystemSector + 244] = static_cast<std::uint8_t>(m_filesErased >= 0 ? m_filesErased : m_erasedCount);
    const std::string name = padded(m_label, 8);
    std::copy(name.begin(), name.end(), bytes.begin() + kSystemSector + 245);

    // This has to stay last, or the fields written above would undo the pokes. Offsets outside
    // track 0 are passed over.
    for (const auto& [offset, value] : m_pokes) {
        if (offset >= 0 && offset < kTrackSize)
            bytes[static_cast<std::size_t>(offset)] = value;
    }
    return bytes;
}

// File contents go over the finished track 0, so an entry placed on track 0 can overwrite the
// directory, and where files overlap the later one wins. A size below 4096 cuts track 0 itself.
Bytes DiskImageBuilder::disk(std::size_t size) const
{
    Bytes bytes = track0();
    bytes.resize(size, 0);
    for (const Entry& e : m_entries) {
        // Track 1, sector 2 gives (16 + 2) * 256 = 4608; sectors count from 0 here.
        const std::size_t at =
            (static_cast<std::size_t>(e.firstTrack) * kSectorsPerTrack + e.firstSector) * kSectorSize;
        // Data that starts past the end of the image is left out and data that crosses the end is
        // cut, so a small image can be made from large files. The sector count of the entry does
        // not limit the copy, unlike in scl().
        if (!e.data.empty() && at < bytes.size())
            std::copy_n(e.data.begin(), std::min(e.data.size(), bytes.size() - at),
                        bytes.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return bytes;
}

// A size of 0 stands for the full size of the disk type; any other value truncates the image or
// extends it with zeros.
Bytes DiskImageBuilder::trd(std::size_t size) const { return disk(size == 0 ? sizeForType(m_diskType) : size); }

// Writes the signature, the count, a 14-byte descriptor for each entry and then the contents in
// the same order. The descriptors carry no start position, so the order alone ties contents to
// files.
Bytes DiskImageBuilder::scl(std::uint32_t sumDelta) const
{
    Bytes out{'S', 'I', 'N', 'C', 'L', 'A', 'I', 'R'};
    out.push_back(static_cast<std::uint8_t>(m_entries.size()));
    for (const Entry& e : m_entries) {
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.push_back(e.type);
        appendWord(out, e.start);
        appendWord(out, e.length);
        out.push_back(e.sectorCount);
    }
    for (const Entry& e : m_entries) {
        // Each file takes exactly its declared sectors: short data is filled with zeros, longer
        // data is cut, and a file added without data is all zeros.
        Bytes sectors(static_cast<std::size_t>(e.sectorCount) * kSectorSize, 0);
        std::copy_n(e.data.begin(), std::min(e.data.size(), sectors.size()), sectors.begin());
        out.insert(out.end(), sectors.begin(), sectors.end());
    }
    // The sum covers every byte so far, signature included, and must be taken before it is
    // appended itself. A nonzero `sumDelta` produces an image with a wrong sum.
    std::uint32_t sum = 0;
    for (const std::uint8_t b : out)
        sum += b;
    appendLong(out, sum + sumDelta);
    return out;
}

// A track header has 7 bytes plus 7 for each of its 16 sectors, 119 in all, so 160 tracks put the
// comment 19040 bytes after the start of the headers.
std::size_t DiskImageBuilder::fdiCommentOffset(const FdiOptions& options)
{
    const std::size_t tracks = static_cast<std::size_t>(options.cylinders) * options.heads;
    return fdiTrackHeadersOffset(options) + tracks * (7u + 7u * kSectorsPerTrack);
}

std::size_t DiskImageBuilder::fdiDataOffset(const FdiOptions& options)
{
    // The extra byte is the zero that ends the comment.
    return fdiCommentOffset(options) + options.comment.size() + 1;
}

Bytes DiskImageBuilder::fdi(const FdiOptions& options) const
{
    const std::size_t tracks = static_cast<std::size_t>(options.cylinders) * options.heads;
    const std::size_t commentOffset = fdiCommentOffset(options);
    const std::size_t dataOffset = fdiDataOffset(options);
    // The header stores both offsets as 16-bit words. The comment lies before the data, so
    // checking the data offset covers both.
    if (dataOffset > 0xFFFF)
        throw std::length_error("FDI headers do not fit below 64 KB");

    Bytes out;
    out.push_back('F');
    out.push_back('D');
    out.push_back('I');
    out.push_back(options.writeProtect);
    appendWord(out, options.cylinders);
    appendWord(out, options.heads);
    appendWord(out, static_cast<std::uint16_t>(commentOffset));
    appendWord(out, static_cast<std::uint16_t>(dataOffset));
    appendWord(out, options.extraHeaderLength);
    // The track headers begin only after these bytes, and their number must match the length word
    // just written.
    out.resize(out.size() + options.extraHeaderLength, 0);

    std::vector<std::uint8_t> numbers(kSectorsPerTrack);
    std::iota(numbers.begin(), numbers.end(), std::uint8_t{1});
    const std::vector<std::uint8_t>& order = options.sectorOrder.empty() ? numbers : options.sectorOrder;
    // Besides rejecting bad input, this keeps the reads from the image in range, since the listed
    // numbers are used as indexes below.
    if (!std::is_permutation(order.begin(), order.end(), numbers.begin(), numbers.end()))
        throw std::invalid_argument("an FDI sector order lists each of the sectors 1 to 16 once");

    for (std::size_t t = 0; t < tracks; ++t) {
        // Track offsets count from the start of the data area and sector offsets from the start of
        // their track. They are written for all tracks, even when omitTrackData leaves the later
        // ones without data.
        appendLong(out, static_cast<std::uint32_t>(t * kTrackSize));
        appendWord(out, 0);
        out.push_back(kSectorsPerTrack);
        for (int i = 0; i < kSectorsPerTrack; ++i) {
            const bool first = t == 0;
            out.push_back(static_cast<std::uint8_t>(t / options.heads));
            out.push_back(static_cast<std::uint8_t>(t % options.heads));
            out.push_back(options.unnumbered ? std::uint8_t{0} : order[static_cast<std::size_t>(i)]);
            out.push_back(1); // size code of a 256-byte sector
            // The bad sector is chosen by its place in the listed order, not by its number, and
            // only in the first track. An index outside 0 to 15 marks none.
            out.push_back(first && i == options.badSectorIndex ? std::uint8_t{0} : options.sectorFlags);
            appendWord(out, static_cast<std::uint16_t>(i * kSectorSize));
        }
    }
    out.insert(out.end(), options.comment.begin(), options.comment.end());
    out.push_back(0);

    // Each track's data in its listed order: the header at index i points at the i-th 256 bytes,
    // which hold the sector that it names.
    const std::size_t stored = options.omitTrackData ? std::min<std::size_t>(tracks, 1) : tracks;
    // The image is cut or extended to just the tracks that are stored, so the copies below stay
    // inside it.
    const Bytes data = disk(std::max<std::size_t>(stored * kTrackSize, 0));
    for (std::size_t t = 0; t < stored; ++t) {
        for (int i = 0; i < kSectorsPerTrack; ++i) {
            // With 9 listed first, track 0 begins with the bytes from (9 - 1) * 256 = 2048, which
            // is the system sector.
            const auto from =
                data.begin() + static_cast<std::ptrdiff_t>(t * kTrackSize + (order[static_cast<std::size_t>(i)] - 1u) *
                                                                                static_cast<std::size_t>(kSectorSize));
            out.insert(out.end(), from, from + kSectorSize);
        }
    }
    return out;
}

// ---- TapeBuilder ----

TapeBuilder& TapeBuilder::header(std::uint8_t type, const std::string& name, std::uint16_t dataLength,
                                 std::uint16_t param1, std::uint16_t param2)
{
    // The payload is always 17 bytes: the type, a ten-character name and three words. Flag 0 marks
    // it as a header on the tape.
    Bytes payload;
    payload.push_back(type);
    const std::string tenBytes = padded(name, 10);
    payload.insert(payload.end(), tenBytes.begin(), tenBytes.end());
    appendWord(payload, dataLength);
    appendWord(payload, param1);
    appendWord(payload, param2);
    return block(0x00, payload);
}

// Fills the payload with a counting pattern that starts again at 0 after 255, so a shifted or
// shortened copy is easy to notice.
TapeBuilder& TapeBuilder::data(std::uint16_t payloadLength, std::uint8_t flag)
{
    Bytes payload(payloadLength);
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<std::uint8_t>(i & 0xFF);
    return block(flag, payload);
}

TapeBuilder& TapeBuilder::block(std::uint8_t flag, const Bytes& payload)
{
    m_blocks.push_back(Block{flag, payload});
    return *this;
}

TapeBuilder& TapeBuilder::file(const std::string& name, std::uint16_t payloadLength)
{
    // Type 0 is a BASIC program; a first parameter of 32768 means no automatic start line, and the
    // second puts the variables at the end, so that there are none.
    header(0, name, payloadLength, 32768, payloadLength);
    return data(payloadLength);
}

namespace {

// A block as the tape holds it after its length word: flag, payload, checksum.
void appendBlock(Bytes& out, std::uint8_t flag, const Bytes& payload)
{
    out.push_back(flag);
    out.insert(out.end(), payload.begin(), payload.end());
    // Starting from the flag makes the XOR of the whole block, checksum included, zero: flag FF
    // with payload 01 02 gives FC.
    std::uint8_t checksum = flag;
    for (std::uint8_t b : payload)
        checksum = static_cast<std::uint8_t>(checksum ^ b);
    out.push_back(checksum);
}

} // namespace

// `uncounted` changes the length word alone, never the bytes that follow. A 17-byte header payload
// is announced as 19 in tap() and as 17 in spc(), which leaves the flag and checksum out of the
// count. The word limits a payload to 65533 bytes in tap().
Bytes TapeBuilder::frame(std::size_t uncounted) const
{
    Bytes out;
    for (const Block& b : m_blocks) {
        appendWord(out, static_cast<std::uint16_t>(b.payload.size() + 2 - uncounted));
        appendBlock(out, b.flag, b.payload);
    }
    return out;
}

Bytes TapeBuilder::tap() const { return frame(0); }

Bytes TapeBuilder::spc() const { return frame(2); }

// Gives the blocks without length words, because a TZX block brings its own length field.
std::vector<Bytes> TapeBuilder::blockBytes() const
{
    std::vector<Bytes> out;
    for (const Block& b : m_blocks) {
        Bytes bytes;
        appendBlock(bytes, b.flag, b.payload);
        out.push_back(std::move(bytes));
    }
    return out;
}

// ---- TzxBuilder ----

namespace {

// Three bytes, low byte first, for the 24-bit data lengths of the turbo and pure data blocks.
void appendTriple(Bytes& bytes, std::size_t value)
{
    for (int i = 0; i < 3; ++i)
        bytes.push_back(static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF));
}

// The length is a single byte, so the text can have at most 255 characters.
Bytes lengthPrefixed(const std::string& text)
{
    Bytes body{static_cast<std::uint8_t>(text.size())};
    body.insert(body.end(), text.begin(), text.end());
    return body;
}

} // namespace

// This header is ten bytes long; blockEnds() and the sample blocks below rely on that size.
TzxBuilder::TzxBuilder(std::uint8_t major, std::uint8_t minor)
    : m_bytes{'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, major, minor}
{
}

// The body is written unchanged after the id, so it must already hold the length fields that its
// block type needs.
TzxBuilder& TzxBuilder::block(std::uint8_t id, const Bytes& body)
{
    m_bytes.push_back(id);
    m_bytes.insert(m_bytes.end(), body.begin(), body.end());
    m_blockEnds.push_back(m_bytes.size());
    return *this;
}

// The pause comes before the length, and the 16-bit length limits the data to 65535 bytes.
TzxBuilder& TzxBuilder::standard(const Bytes& data, std::uint16_t pauseMs)
{
    Bytes body;
    appendWord(body, pauseMs);
    appendWord(body, static_cast<std::uint16_t>(data.size()));
    body.insert(body.end(), data.begin(), data.end());
    return block(0x10, body);
}

TzxBuilder& TzxBuilder::turbo(const Bytes& data)
{
    Bytes body;
    // In TZX order: pilot pulse, first and second sync pulse, zero bit, one bit, then the number
    // of pilot pulses. The 8 after them says that the last byte is used in full, and 1000 is the
    // pause in milliseconds.
    for (const int timing : {2168, 667, 735, 855, 1710, 8063})
        appendWord(body, static_cast<std::uint16_t>(timing));
    body.push_back(8);
    appendWord(body, 1000);
    appendTriple(body, data.size());
    body.insert(body.end(), data.begin(), data.end());
    return block(0x11, body);
}

// The turbo block without pilot and sync: the same bit timings, used bits, pause and 24-bit
// length.
TzxBuilder& TzxBuilder::pureData(const Bytes& data)
{
    Bytes body;
    appendWord(body, 855);
    appendWord(body, 1710);
    body.push_back(8);
    appendWord(body, 1000);
    appendTriple(body, data.size());
    body.insert(body.end(), data.begin(), data.end());
    return block(0x14, body);
}

TzxBuilder& TzxBuilder::tape(const TapeBuilder& tape)
{
    for (const Bytes& data : tape.blockBytes())
        standard(data);
    return *this;
}

TzxBuilder& TzxBuilder::pause(std::uint16_t ms)
{
    Bytes body;
    appendWord(body, ms);
    return block(0x20, body);
}

TzxBuilder& TzxBuilder::groupStart(const std::string& name) { return block(0x21, lengthPrefixed(name)); }

TzxBuilder& TzxBuilder::text(const std::string& text) { return block(0x30, lengthPrefixed(text)); }

TzxBuilder& TzxBuilder::archiveInfo(const std::vector<std::pair<std::uint8_t, std::string>>& texts)
{
    // Built separately because the word in front counts all of it, including the count byte: one
    // text "2024" makes 1 + 1 + 1 + 4 = 7 bytes.
    Bytes inner{static_cast<std::uint8_t>(texts.size())};
    for (const auto& [id, text] : texts) {
        inner.push_back(id);
        inner.push_back(static_cast<std::uint8_t>(text.size()));
        inner.insert(inner.end(), text.begin(), text.end());
    }
    Bytes body;
    appendWord(body, static_cast<std::uint16_t>(inner.size()));
    body.insert(body.end(), inner.begin(), inner.end());
    return block(0x32, body);
}

namespace {

// One row of the table that everyBlock() and everyBlockNames() share, so that the blocks and their
// expected names cannot drift apart.
struct SampleBlock {
    std::uint8_t id;
    Bytes body;
    std::string name; // what its row names; empty for a data block
};

std::vector<SampleBlock> sampleBlocks()
{
    TapeBuilder files;
    // Yields two blocks, used below by position: data[0] is the 19-byte header and data[1] the
    // 8-byte data block.
    files.header(3, "every", 6, 32768, 32768).data(6);
    const std::vector<Bytes> data = files.blockBytes();
    // Puts a four-byte length in front, for the block types that begin with one; an empty list
    // gives just a zero length.
    auto dword = [](const Bytes& rest) {
        Bytes body;
        appendLong(body, static_cast<std::uint32_t>(rest.size()));
        body.insert(body.end(), rest.begin(), rest.end());
        return body;
    };
    // The bodies that the builder's own methods write, taken from a tape of one block each.
    auto bodyOf = [](const TzxBuilder& one) {
        // Skips the ten-byte file header and the id byte. This is right only for a builder that
        // holds a single block, as a second one would end up in the body.
        const Bytes bytes = one.tzx();
        return Bytes(bytes.begin() + 11, bytes.end());
    };
    // The identification field has a fixed 16 characters, padded with spaces, and is followed by
    // the length of the two data bytes.
    Bytes custom{'P', 'O', 'K', 'E', 's', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    appendLong(custom, 2);
    custom.push_back(0);
    custom.push_back(0);
    // Generalized data of no pilot and no data symbols: the smallest body the format allows.
    const Bytes generalized{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // CSW: pause, 44100 Hz, run-length coded, one pulse.
    const Bytes csw{0, 0, 0x44, 0xAC, 0x00, 1, 1, 0, 0, 0, 10};
    // Words have the low byte first: 78 08 is 2168, and FE FF is -2 as a signed number. The id
    // 0x5A is the letter Z, so the glue block spells a complete file header together with its
    // body. Names must be changed along with the bytes they describe.
    return {
        {0x10, bodyOf(TzxBuilder().standard(data[0])), ""},
        {0x11, bodyOf(TzxBuilder().turbo(data[1])), ""},
        {0x12, {0x78, 0x08, 0x7F, 0x1F}, "TZX: Pure tone"},
        {0x13, {2, 0x9B, 0x02, 0xDF, 0x02}, "TZX: Pulse sequence"},
        {0x14, bodyOf(TzxBuilder().pureData(data[1])), ""},
        {0x15, {0x4F, 0x00, 0x00, 0x00, 8, 3, 0, 0, 0xFF, 0x00, 0xFF}, "TZX: Direct recording"},
        {0x16, dword({1, 2, 3}), "TZX: C64 ROM data"},
        {0x17, dword({1, 2}), "TZX: C64 turbo data"},
        {0x18, dword(csw), "TZX: CSW recording"},
        {0x19, dword(generalized), "TZX: Generalized data"},
        {0x20, {0xD0, 0x07}, "TZX: Pause 2000 ms"},
        {0x21, {6, 'L', 'o', 'a', 'd', 'e', 'r'}, "TZX: Group start \"Loader\""},
        {0x22, {}, "TZX: Group end"},
        {0x23, {0xFE, 0xFF}, "TZX: Jump to block -2"},
        {0x24, {5, 0}, "TZX: Loop start, 5 times"},
        {0x25, {}, "TZX: Loop end"},
        {0x26, {2, 0, 1, 0, 0xFF, 0xFF}, "TZX: Call sequence"},
        {0x27, {}, "TZX: Return from sequence"},
        {0x28, {6, 0, 1, 1, 0, 2, 'A', 'B'}, "TZX: Select block"},
        {0x2A, dword({}), "TZX: Stop the tape in 48K mode"},
        {0x2B, dword({1}), "TZX: Set signal level"},
        {0x30, {6, 'S', 'i', 'd', 'e', ' ', 'A'}, "TZX: Text \"Side A\""},
        {0x31, {5, 6, 'P', 'l', 'a', 'y', '\r', '!'}, "TZX: Message \"Play !\""},
        {0x32,
         bodyOf(TzxBuilder().archiveInfo(
             {{0x00, "Every Block"}, {0x01, "Veltrane"}, {0x02, "The tests"}, {0x03, "2024"}})),
         "TZX: Archive info"},
        {0x33, {1, 0, 0, 1}, "TZX: Hardware type"},
        {0x34, {0, 0, 0, 0, 0, 0, 0, 0}, "TZX: Emulation info"},
        {0x35, custom, "TZX: Custom info \"POKEs\""},
        {0x40, {0, 2, 0, 0, 0xAA, 0xBB}, "TZX: Snapshot"},
        {0x5A, {'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20}, "TZX: Glue"},
        {0x4B, dword({7, 7, 7}), "TZX: Unknown block 0x4B"},
    };
}

bool leftOut(const std::vector<std::uint8_t>& leaveOut, std::uint8_t id)
{
    return std::find(leaveOut.begin(), leaveOut.end(), id) != leaveOut.end();
}

} // namespace

// Leaves out by id, and ids that are not in the table have no effect.
TzxBuilder TzxBuilder::everyBlock(const std::vector<std::uint8_t>& leaveOut)
{
    TzxBuilder tzx;
    for (const SampleBlock& sample : sampleBlocks()) {
        if (!leftOut(leaveOut, sample.id))
            tzx.block(sample.id, sample.body);
    }
    return tzx;
}

// Uses the same table and filter as everyBlock(), so with an equal `leaveOut` the name at index i
// belongs to block i.
std::vector<std::pair<std::uint8_t, std::string>> TzxBuilder::everyBlockNames(const std::vector<std::uint8_t>& leaveOut)
{
    std::vector<std::pair<std::uint8_t, std::string>> names;
    for (const SampleBlock& sample : sampleBlocks()) {
        if (!leftOut(leaveOut, sample.id))
            names.emplace_back(sample.id, sample.name);
    }
    return names;
}

Bytes TzxBuilder::tzx() const { return m_bytes; }

// Begins with the end of the file header, so the list has one more element than there are blocks,
// and cutting the image at any of these sizes leaves whole blocks only.
std::vector<std::size_t> TzxBuilder::blockEnds() const
{
    std::vector<std::size_t> ends{10};
    ends.insert(ends.end(), m_blockEnds.begin(), m_blockEnds.end());
    return ends;
}

// ---- a zip of empty members ----

namespace {

void appendQuad(Bytes& bytes, std::uint64_t value)
{
    // The cast keeps the low 32 bits, which come first.
    appendLong(bytes, static_cast<std::uint32_t>(value));
    appendLong(bytes, static_cast<std::uint32_t>(value >> 32));
}

} // namespace

// Local headers and central directory grow side by side in one loop and are joined afterwards. The
// Zip64 records are written for any count, zero included.
Bytes zipOfEmptyMembers(std::size_t count)
{
    constexpr std::uint16_t kVersion = 45; // Zip64
    constexpr std::uint16_t kDate = 0x21;  // 1980-01-01
    Bytes local;
    Bytes central;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string name = "empty/" + std::to_string(i) + ".txt";
        // Taken before the local header is appended, because the central entry must point at its
        // start. The first header has 30 bytes and the 11 characters of "empty/0.txt", so the
        // second member starts at 41.
        const auto offset = static_cast<std::uint32_t>(local.size());
        appendLong(local, 0x04034B50);
        for (std::uint16_t field : {kVersion, std::uint16_t{0}, std::uint16_t{0}, std::uint16_t{0}, kDate})
            appendWord(local, field); // version, flags, stored, time, date
        for (int field = 0; field < 3; ++field)
            appendLong(local, 0); // the sum and both sizes of nothing
        appendWord(local, static_cast<std::uint16_t>(name.size()));
        appendWord(local, 0);
        local.insert(local.end(), name.begin(), name.end());

        appendLong(central, 0x02014B50);
        for (std::uint16_t field : {kVersion, kVersion, std::uint16_t{0}, std::uint16_t{0}, std::uint16_t{0}, kDate})
            appendWord(central, field); // made by, needed, flags, stored, time, date
        for (int field = 0; field < 3; ++field)
            appendLong(central, 0);
        appendWord(central, static_cast<std::uint16_t>(name.size()));
        for (int field = 0; field < 4; ++field)
            appendWord(central, 0); // extra, comment, disk, internal attributes
        appendLong(central, 0);     // external attributes
        appendLong(central, offset);
        central.insert(central.end(), name.begin(), name.end());
    }
    Bytes zip = std::move(local);
    // The directory follows the local headers directly, so its offset is the size before the
    // append.
    const std::uint64_t directoryAt = zip.size();
    zip.insert(zip.end(), central.begin(), central.end());
    const std::uint64_t endAt = zip.size();
    // Zip64's end record and its locator, then the classic end record, which says "see Zip64"
    // where its 16-bit counts cannot hold the number.
    appendLong(zip, 0x06064B50);
    // The size of the rest of this record, without the signature and this field: 2 + 2 + 4 + 4 + 4
    // * 8 = 44.
    appendQuad(zip, 44);
    appendWord(zip, kVersion);
    appendWord(zip, kVersion);
    appendLong(zip, 0);
    appendLong(zip, 0);
    // The count appears twice, as the entries on this disk and as the total; they agree because
    // there is one disk.
    appendQuad(zip, count);
    appendQuad(zip, count);
    appendQuad(zip, central.size());
    appendQuad(zip, directoryAt);
    appendLong(zip, 0x07064B50);
    appendLong(zip, 0);
    // The locator holds the offset of the Zip64 end record, which is why `endAt` was noted before
    // that record was written.
    appendQuad(zip, endAt);
    appendLong(zip, 1);
    // 0xFFFF sends the reader to the Zip64 record: 70000 members are stored as 0xFFFF, while 300
    // are stored as 300.
    const auto shortCount = static_cast<std::uint16_t>(count > 0xFFFF ? 0xFFFF : count);
    appendLong(zip, 0x06054B50);
    for (std::uint16_t field : {std::uint16_t{0}, std::uint16_t{0}, shortCount, shortCount})
        appendWord(zip, field);
    appendLong(zip, static_cast<std::uint32_t>(central.size()));
    appendLong(zip, static_cast<std::uint32_t>(directoryAt));
    appendWord(zip, 0);
    return zip;
}

// ---- TempDir ----

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    // A TMPDIR that is set but empty counts as not set.
    std::string folder = (base && *base) ? base : "";
#if !defined(_WIN32)
    if (folder.empty())
        folder = "/tmp";
    // mkdtemp() replaces the six X characters in place and creates the folder, so it needs a
    // writable buffer, and `pattern` holds the real path afterwards.
    std::string pattern = folder + "/veltrane-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder under " + folder);
    m_path = pattern;
#else
    if (folder.empty())
        folder = std::filesystem::temp_directory_path().string();
    std::random_device random;
    // create_directory() returns false for a folder that already exists, so a name in use leads to
    // another random one, and a folder is adopted only if this call created it.
    for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt) {
        const std::filesystem::path candidate =
            std::filesystem::path(folder) / ("veltrane-test-" + std::to_string(random()));
        std::error_code error;
        if (std::filesystem::create_directory(candidate, error))
            m_path = candidate.string();
    }
    if (m_path.empty())
        throw std::runtime_error("cannot create a temporary folder under " + folder);
#endif
}

// The overload with an error code keeps a failed removal from throwing out of the destructor; what
// cannot be deleted stays behind.
TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

// Only forms the path and creates nothing. An absolute `name` replaces the folder, as
// std::filesystem's operator/ defines.
std::string TempDir::file(const std::string& name) const { return (std::filesystem::path(m_path) / name).string(); }

std::string TempDir::write(const std::string& name, const Bytes& bytes) const
{
    const std::string path = file(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a full disk may show only now; testing the stream before this
    // would miss it.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path);
    return path;
}

} // namespace imagebuilders
