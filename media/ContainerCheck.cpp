// The checks of the disk containers before the library decodes them, and TeleDisk's advanced
// compression undone with a bound.
#include "ContainerCheck.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace zxMedia {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads a little-endian word, so 0x34 0x12 gives 0x1234. No bound is checked here: the caller must
// have shown that both `at` and `at + 1` lie inside `bytes`.
std::uint16_t word(const Bytes& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// The size is compared first, so a file shorter than the signature is simply no match and memcmp
// does not read past its end.
bool startsWith(const Bytes& bytes, std::string_view signature)
{
    return bytes.size() >= signature.size() && std::memcmp(bytes.data(), signature.data(), signature.size()) == 0;
}

// `check` comes in by value and goes back with the fault set, so the kind, the driver and the
// facts gathered before the refusal still reach the caller.
ContainerCheck refused(ContainerCheck check, ContainerFault fault, std::string detail = {})
{
    check.fault = fault;
    check.detail = std::move(detail);
    return check;
}

// What libdsk builds its tracks from: each track's cylinder, head and sector count.
struct TrackSeen {
    unsigned cylinder;
    unsigned head;
    // Zero for a track that has no sectors, which tracksUsable accepts on later cylinders but not
    // on cylinder 0.
    unsigned sectors;
};

// ---- CPC DSK, standard and extended ----

constexpr std::size_t kDiskInfoSize = 256;
constexpr std::size_t kTrackInfoSize = 256;
constexpr std::size_t kDiskTracks = 0x30;
constexpr std::size_t kDiskSides = 0x31;
constexpr std::size_t kDiskTrackSize = 0x32; // standard: one size for every track
constexpr std::size_t kDiskSizeTable = 0x34; // extended: one byte per track, its size / 256
constexpr std::size_t kTrackSizeCode = 0x14;
constexpr std::size_t kTrackSectorCount = 0x15;
constexpr std::size_t kTrackSectorList = 0x18;
constexpr std::size_t kSectorInfoSize = 8;
// The sector list of a track-info block holds at most this many sectors.
constexpr unsigned kMaxDskSectors = (kTrackInfoSize - kTrackSectorList) / kSectorInfoSize;

std::string number(const char* what, unsigned value) { return std::string(what) + " " + std::to_string(value); }

// A track-info block at `at`, `size` bytes long with its sectors: their count and size codes in
// bounds, and (extended) their stored lengths inside the block.
bool checkTrackInfo(const Bytes& bytes, std::size_t at, std::size_t size, bool extended, std::string& detail)
{
    // The whole 256-byte block must be in the file before this call: checkDsk makes sure of it by
    // counting whole blocks (standard) or by comparing the block's end with the file's (extended).
    if (std::memcmp(bytes.data() + at, "Track-Info", 10) != 0) {
        detail = "a track block without its Track-Info";
        return false;
    }
    const unsigned sectors = bytes[at + kTrackSectorCount];
    // The list starts at 0x18 and has 8 bytes per sector, so 29 entries fit in the 256-byte block;
    // a larger count would read the list out of sector data.
    if (sectors > kMaxDskSectors) {
        detail = number("a track of sectors:", sectors);
        return false;
    }
    const unsigned trackCode = bytes[at + kTrackSizeCode];
    // Only the standard format computes lengths from the track's code, and the code becomes a
    // shift count below, so it is bounded first. An extended track takes each length from the
    // sector's own entry.
    if (!extended && trackCode > kMaxSectorSizeCode) {
        detail = number("sector size code", trackCode);
        return false;
    }
    std::size_t data = 0;
    for (unsigned s = 0; s < sectors; ++s) {
        const std::size_t info = at + kTrackSectorList + s * kSectorInfoSize;
        const unsigned code = bytes[info + 3];
        if (code > kMaxSectorSizeCode) {
            detail = number("sector size code", code);
            return false;
        }
        // A standard track of 9 sectors with code 2 adds 9 times 512, or 4608 bytes, and so needs
        // a block of 4864 with its header. An extended one adds the stored lengths, which need not
        // match the size codes.
        data += extended ? word(bytes, info + 6) : std::size_t{128} << trackCode;
    }
    if (kTrackInfoSize + data > size) {
        detail = "sectors larger than their track block";
        return false;
    }
    return true;
}

ContainerCheck checkDsk(Bytes& bytes, bool extended, std::vector<TrackSeen>& seen)
{
    ContainerCheck check;
    check.kind = extended ? ContainerKind::Edsk : ContainerKind::Dsk;
    check.driver = extended ? "edsk" : "dsk";
    if (bytes.size() < kDiskInfoSize)
        return refused(check, ContainerFault::NoTracks);
    const unsigned tracks = bytes[kDiskTracks];
    const unsigned sides = bytes[kDiskSides];
    if (tracks == 0 || tracks > kMaxContainerCylinders)
        return refused(check, ContainerFault::BadHeader, number("cylinders:", tracks));
    if (sides == 0 || sides > kMaxContainerHeads)
        return refused(check, ContainerFault::BadHeader, number("heads:", sides));
    const unsigned blocks = tracks * sides;
    std::string detail;
    if (!extended) {
        const std::size_t trackSize = word(bytes, kDiskTrackSize);
        // A block cannot be smaller than its own header. This also keeps zero away from the
        // division that follows.
        if (trackSize < kTrackInfoSize)
            return refused(check, ContainerFault::BadHeader, number("track size", static_cast<unsigned>(trackSize)));
        // Only whole cylinders count: the library finds track t of side s by arithmetic.
        const std::size_t whole = (bytes.size() - kDiskInfoSize) / trackSize;
        // With 2 sides, 40 declared tracks and 75 whole blocks in the file, this gives 37
        // cylinders: 74 blocks are used and the odd one is dropped. A file longer than declared is
        // held to the declared count.
        const unsigned cylinders = static_cast<unsigned>(std::min<std::size_t>(whole / sides, tracks));
        for (unsigned t = 0; t < cylinders * sides; ++t) {
            const std::size_t at = kDiskInfoSize + t * trackSize;
            if (!checkTrackInfo(bytes, at, trackSize, false, detail))
                return refused(check, ContainerFault::BadHeader, detail);
            seen.push_back({t / sides, t % sides, bytes[at + kTrackSectorCount]});
        }
        if (cylinders == 0)
            return refused(check, ContainerFault::NoTracks);
        check.tracksInFile = cylinders * sides;
        // The declared count is lowered along with the file's length, so that the header promises
        // just the cylinders that remain. Both use the same `cylinders`, and the kind of fault
        // stays None: a cut disk is still usable.
        if (cylinders < tracks) {
            check.cut = true;
            bytes[kDiskTracks] = static_cast<std::uint8_t>(cylinders);
            bytes.resize(kDiskInfoSize + std::size_t{cylinders} * sides * trackSize);
        }
        return check;
    }
    // The copy that the library reads has a block for every track: a track that the dump leaves
    // out (size 0), or that the file is cut short before, becomes a track of no sectors.
    Bytes copy(bytes.begin(), bytes.begin() + kDiskInfoSize);
    // Moves on by the stored blocks alone, since a track of size 0 takes no room in the file.
    std::size_t at = kDiskInfoSize;
    for (unsigned t = 0; t < blocks; ++t) {
        // The table holds the high byte of the size: 0x13 means 4864 bytes, the header's 256
        // included.
        const std::size_t size = std::size_t{bytes[kDiskSizeTable + t]} * 256;
        // Once a block does not fit, `at` no longer leads to the block after it, so `check.cut`
        // makes every later track count as missing too.
        const bool inFile = !check.cut && size >= kTrackInfoSize && at + size <= bytes.size();
        if (size != 0 && !inFile)
            check.cut = true;
        if (inFile) {
            // A damaged block that is wholly in the file refuses the container; only absent blocks
            // are replaced by empty ones.
            if (!checkTrackInfo(bytes, at, size, true, detail))
                return refused(check, ContainerFault::BadHeader, detail);
            copy.insert(copy.end(), bytes.begin() + static_cast<long>(at),
                        bytes.begin() + static_cast<long>(at + size));
            seen.push_back({t / sides, t % sides, bytes[at + kTrackSectorCount]});
            ++check.tracksInFile;
            at += size;
            continue;
        }
        const std::size_t block = copy.size();
        // The zero fill is what sets the sector count at 0x15 to none; the signature, cylinder and
        // side are then written over it.
        copy.resize(block + kTrackInfoSize, 0);
        std::memcpy(copy.data() + block, "Track-Info\r\n", 12);
        copy[block + 0x10] = static_cast<std::uint8_t>(t / sides);
        copy[block + 0x11] = static_cast<std::uint8_t>(t % sides);
        // The size entry in the copied header must agree with the block just added: 1 stands for
        // 256 bytes, a header with no data. Without it a reader stepping by the table would lose
        // its place at the next track.
        copy[kDiskSizeTable + t] = 1;
        seen.push_back({t / sides, t % sides, 0});
    }
    if (check.tracksInFile == 0)
        return refused(check, ContainerFault::NoTracks);
    // The caller's bytes change only here, after every track has passed, so a refused extended
    // image is left as it came. Bytes after the last block read are dropped.
    bytes.swap(copy);
    return check;
}

// ---- TeleDisk ----

constexpr std::size_t kTdHeaderSize = 12;
constexpr std::size_t kTdStepping = 7;
constexpr std::uint8_t kTdCommentFlag = 0x80;
constexpr std::size_t kTdCommentHeaderSize = 10;
constexpr std::uint8_t kTdEndOfTracks = 0xFF;
constexpr std::size_t kTdTrackHeaderSize = 4;
constexpr std::size_t kTdSectorHeaderSize = 6;
// Two bits, either of which is enough, since the flags are tested with a plain AND.
constexpr std::uint8_t kTdNoData = 0x30; // sector flags: no data block follows
constexpr unsigned kMaxTdSectors = 64;

// Expands a sector's data block (its encoding and what follows) into `sector`; false when it
// does not make exactly the sector's size.
bool expandTdSector(const std::uint8_t* block, std::size_t length, std::size_t size, Bytes& sector)
{
    // The caller reuses one buffer for all sectors, so the previous sector's bytes go first. An
    // empty block has no encoding byte to read and fails.
    sector.clear();
    if (length == 0)
        return false;
    const std::uint8_t encoding = block[0];
    const std::uint8_t* data = block + 1;
    const std::size_t count = length - 1;
    switch (encoding) {
    case 0: // as it is
        if (count != size)
            return false;
        sector.assign(data, data + count);
        return true;
    case 1: { // a pair of bytes repeated
        // Two bytes of repeat count, low byte first, then the pair itself. A 256-byte sector needs
        // a count of 128; comparing before the loop means a wrong count adds nothing.
        if (count != 4)
            return false;
        const std::size_t repeats = static_cast<std::size_t>(data[0] | data[1] << 8);
        if (repeats * 2 != size)
            return false;
        for (std::size_t i = 0; i < repeats; ++i) {
            sector.push_back(data[2]);
            sector.push_back(data[3]);
        }
        return true;
    }
    case 2: { // runs: literal bytes, or a pattern of 2k bytes repeated
        std::size_t at = 0;
        while (at < count) {
            // Each run opens with two bytes, its kind and its count; a lone byte at the end cannot
            // be a run.
            if (at + 2 > count)
                return false;
            const unsigned kind = data[at];
            const unsigned runs = data[at + 1];
            at += 2;
            // The kind is the pattern's length as a power of two: checked before it is used as one.
            if (kind > 4)
                return false;
            // Kind 0 copies `runs` literal bytes once; kinds 1 to 4 repeat a pattern of 2, 4, 8 or
            // 16 bytes. The block 01 80 E5 E5 is thus 128 times two bytes, a full 256-byte sector.
            const std::size_t pattern = kind == 0 ? runs : std::size_t{2} << (kind - 1);
            const std::size_t times = kind == 0 ? 1 : runs;
            // Both ends are checked before copying: the pattern must lie inside the block, and the
            // result may not outgrow the sector.
            if (at + pattern > count || sector.size() + pattern * times > size)
                return false;
            for (std::size_t r = 0; r < times; ++r)
                sector.insert(sector.end(), data + at, data + at + pattern);
            at += pattern;
        }
        // Running out of runs early is a failure too, not a short sector.
        return sector.size() == size;
    }
    default:
        return false;
    }
}

ContainerCheck checkTeleDisk(Bytes& bytes, std::vector<TrackSeen>& seen)
{
    ContainerCheck check;
    check.kind = ContainerKind::TeleDisk;
    check.driver = "tele";
    TeleDiskFacts& facts = check.teleDisk;
    if (bytes.size() < kTdHeaderSize)
        return refused(check, ContainerFault::NoTracks);
    facts.advanced = bytes[0] == 't';
    // Taken over the first 10 bytes as the file has them, so it must come before the signature is
    // rewritten below.
    facts.headerCrcOk = TeleDiskCrc(bytes.data(), 10) == word(bytes, 10);
    if (facts.advanced) {
        // The 12 header bytes are not compressed: they are copied as they are and the expanded
        // records are appended. They therefore count towards the size limit.
        Bytes expanded(bytes.begin(), bytes.begin() + kTdHeaderSize);
        if (!ExpandTeleDiskLzh(bytes.data() + kTdHeaderSize, bytes.size() - kTdHeaderSize, expanded,
                               kMaxContainerBytes))
            return refused(check, ContainerFault::TooLarge);
        bytes.swap(expanded);
        // The records are now plain, and the capital signature says so to whoever reads the image
        // next.
        bytes[0] = 'T';
        bytes[1] = 'D';
    }
    // The library is given a header that checks, whatever this one's CRC was; the fact is kept.
    const std::uint16_t crc = TeleDiskCrc(bytes.data(), 10);
    bytes[10] = static_cast<std::uint8_t>(crc & 0xFF);
    bytes[11] = static_cast<std::uint8_t>(crc >> 8);

    std::size_t at = kTdHeaderSize;
    if (bytes[kTdStepping] & kTdCommentFlag) {
        if (at + kTdCommentHeaderSize > bytes.size())
            return refused(check, ContainerFault::NoTracks);
        const std::size_t length = word(bytes, at + 2);
        if (at + kTdCommentHeaderSize + length > bytes.size())
            return refused(check, ContainerFault::NoTracks);
        facts.hasComment = true;
        // Covers everything after the CRC's own two bytes: the other 8 header bytes and the text.
        // A mismatch is reported as a fact and refuses nothing.
        facts.commentCrcOk = TeleDiskCrc(bytes.data() + at + 2, kTdCommentHeaderSize - 2 + length) == word(bytes, at);
        // The year is stored as an offset from 1900 and the month from zero, so 95 and 0 read as
        // January 1995. The values are not range checked.
        facts.year = 1900 + bytes[at + 4];
        facts.month = bytes[at + 5] + 1;
        facts.day = bytes[at + 6];
        facts.hour = bytes[at + 7];
        facts.minute = bytes[at + 8];
        facts.second = bytes[at + 9];
        // Lines are kept with NULs between them.
        const auto* text = reinterpret_cast<const char*>(bytes.data() + at + kTdCommentHeaderSize);
        std::string comment(text, length);
        // Trailing NULs go before the rest become line breaks; otherwise they would turn into
        // empty lines at the end.
        while (!comment.empty() && comment.back() == '\0')
            comment.pop_back();
        std::replace(comment.begin(), comment.end(), '\0', '\n');
        facts.comment = std::move(comment);
        at += kTdCommentHeaderSize + length;
    }

    Bytes sector;
    std::size_t lastWhole = at; // where the record after the last whole track starts
    unsigned tracks = 0;
    for (;;) {
        if (at >= bytes.size())
            break; // cut short: no end record
        // Tested before the header is measured, since the end record may be the file's last byte,
        // and before the sector count, which it would otherwise be taken for.
        if (bytes[at] == kTdEndOfTracks) {
            lastWhole = at;
            break;
        }
        if (at + kTdTrackHeaderSize > bytes.size())
            break;
        const unsigned sectors = bytes[at];
        const unsigned cylinder = bytes[at + 1];
        // The top bit is not part of the head number: 0x81 is head 1.
        const unsigned head = bytes[at + 2] & 0x7F;
        if (sectors > kMaxTdSectors)
            return refused(check, ContainerFault::BadHeader, number("a track of sectors:", sectors));
        if (cylinder >= kMaxContainerCylinders)
            return refused(check, ContainerFault::BadHeader, number("cylinder", cylinder));
        if (head >= kMaxContainerHeads)
            return refused(check, ContainerFault::BadHeader, number("head", head));
        // Only the low byte of the CRC is stored for a track header, and it covers the three bytes
        // before it. A mismatch is counted and the track is still read.
        if ((TeleDiskCrc(bytes.data() + at, 3) & 0xFF) != bytes[at + 3])
            ++facts.badTrackHeaders;
        std::size_t p = at + kTdTrackHeaderSize;
        bool whole = true;
        unsigned badCrcs = 0;
        for (unsigned s = 0; s < sectors && whole; ++s) {
            if (p + kTdSectorHeaderSize > bytes.size()) {
                whole = false;
                break;
            }
            const unsigned code = bytes[p + 3];
            const std::uint8_t flags = bytes[p + 4];
            const std::uint8_t sectorCrc = bytes[p + 5];
            p += kTdSectorHeaderSize;
            // Such a sector has neither a length word nor data, so the next sector header follows
            // at once. Its size code is not checked, as nothing here is expanded from it.
            if (flags & kTdNoData)
                continue;
            if (code > kMaxSectorSizeCode)
                return refused(check, ContainerFault::BadHeader, number("sector size code", code));
            if (p + 2 > bytes.size()) {
                whole = false;
                break;
            }
            // The length counts the encoding byte and the data after it, but not the word itself,
            // hence the extra 2 wherever `p` is moved or compared.
            const std::size_t length = word(bytes, p);
            if (p + 2 + length > bytes.size()) {
                whole = false;
                break;
            }
            if (!expandTdSector(bytes.data() + p + 2, length, std::size_t{128} << code, sector))
                return refused(check, ContainerFault::BadHeader, "a sector whose data does not fill it");
            // The stored byte is checked against the expanded sector, not against the block in the
            // file, so the expansion has to succeed first.
            if ((TeleDiskCrc(sector.data(), sector.size()) & 0xFF) != sectorCrc)
                ++badCrcs;
            p += 2 + length;
        }
        if (!whole)
            break;
        // Added only once the whole track is in, so a track that is cut away leaves no sector
        // errors in the count.
        facts.badSectorCrcs += badCrcs;
        seen.push_back({cylinder, head, sectors});
        ++tracks;
        at = p;
        lastWhole = at;
    }
    if (tracks == 0)
        return refused(check, ContainerFault::NoTracks);
    check.tracksInFile = tracks;
    // When the loop met the end record, `lastWhole` points at it and nothing changes. Otherwise
    // the partial track is cut off and an end record put in its place, so the image ends as a
    // complete one does.
    if (lastWhole >= bytes.size() || bytes[lastWhole] != kTdEndOfTracks) {
        check.cut = true;
        bytes.resize(lastWhole);
        bytes.push_back(kTdEndOfTracks);
    }
    return check;
}

// ---- IMD ----

constexpr std::uint8_t kImdEndOfText = 0x1A;
constexpr std::uint8_t kImdCylinderMap = 0x80;
constexpr std::uint8_t kImdHeadMap = 0x40;
constexpr unsigned kMaxImdMode = 5;
constexpr unsigned kMaxImdRecord = 8;

ContainerCheck checkImd(Bytes& bytes, std::vector<TrackSeen>& seen)
{
    ContainerCheck check;
    check.kind = ContainerKind::Imd;
    check.driver = "imd";
    const auto end = std::find(bytes.begin(), bytes.end(), kImdEndOfText);
    // The text has no length of its own: without its end mark there is no telling where the tracks
    // begin.
    if (end == bytes.end())
        return refused(check, ContainerFault::NoTracks);
    std::size_t at = static_cast<std::size_t>(end - bytes.begin()) + 1;
    std::size_t lastWhole = at;
    bool cut = false;
    while (at < bytes.size()) {
        if (at + 5 > bytes.size()) {
            cut = true;
            break;
        }
        const unsigned mode = bytes[at];
        const unsigned cylinder = bytes[at + 1];
        const std::uint8_t headByte = bytes[at + 2];
        const unsigned sectors = bytes[at + 3];
        const unsigned code = bytes[at + 4];
        if (mode > kMaxImdMode)
            return refused(check, ContainerFault::BadHeader, number("recording mode", mode));
        if (cylinder >= kMaxContainerCylinders)
            return refused(check, ContainerFault::BadHeader, number("cylinder", cylinder));
        // The low six bits are the head and the top two say which maps follow: 0x81 is head 1 with
        // a cylinder map.
        if ((headByte & 0x3F) >= kMaxContainerHeads)
            return refused(check, ContainerFault::BadHeader, number("head", headByte & 0x3Fu));
        if (sectors > kMaxTrackSectors)
            return refused(check, ContainerFault::BadHeader, number("a track of sectors:", sectors));
        if (code > kMaxSectorSizeCode)
            return refused(check, ContainerFault::BadHeader, number("sector size code", code));
        // One byte per sector for the numbering map, and as many again for each optional map. With
        // 9 sectors and both maps, the records start 5 + 27 = 32 bytes after the track does.
        std::size_t p = at + 5 + sectors;
        if (headByte & kImdCylinderMap)
            p += sectors;
        if (headByte & kImdHeadMap)
            p += sectors;
        const std::size_t size = std::size_t{128} << code;
        // Needed apart from the loop's own tests, because a track of no sectors does not enter the
        // loop.
        bool whole = p <= bytes.size();
        for (unsigned s = 0; s < sectors && whole; ++s) {
            if (p >= bytes.size()) {
                whole = false;
                break;
            }
            const unsigned record = bytes[p++];
            if (record > kMaxImdRecord)
                return refused(check, ContainerFault::BadHeader, number("sector record", record));
            if (record == 0)
                continue;
            // After its type byte, an odd record holds the full sector and an even one a single
            // byte that fills it. For 512-byte sectors that is 513 bytes against 2; type 0 is the
            // type byte alone.
            p += record % 2 == 1 ? size : 1;
            whole = p <= bytes.size();
        }
        if (!whole) {
            cut = true;
            break;
        }
        seen.push_back({cylinder, headByte & 0x3Fu, sectors});
        ++check.tracksInFile;
        at = p;
        lastWhole = at;
    }
    if (check.tracksInFile == 0)
        return refused(check, ContainerFault::NoTracks);
    // The file's end is the end of the tracks in this format, so cutting after the last whole
    // track is enough and no end record is added.
    if (cut) {
        check.cut = true;
        bytes.resize(lastWhole);
    }
    return check;
}

// libdsk takes a disk's geometry from its first cylinder and divides by the sectors of the tracks
// it finds there, and a track given twice replaces the first: a first cylinder with a track of
// no sectors, or a track given twice, stops the program. Such a container is refused before
// libdsk sees it.
ContainerCheck tracksUsable(ContainerCheck check, const std::vector<TrackSeen>& tracks)
{
    // A fault already found is passed on as it is; the track list may then be incomplete.
    if (check.fault != ContainerFault::None)
        return check;
    // One flag per cylinder and head. The index stays in range because each format's check bounds
    // both numbers before it records a track.
    std::vector<std::uint8_t> seen(kMaxContainerCylinders * kMaxContainerHeads, 0);
    for (const TrackSeen& track : tracks) {
        std::uint8_t& once = seen[track.cylinder * kMaxContainerHeads + track.head];
        if (once != 0)
            return refused(check, ContainerFault::BadHeader,
                           "cylinder " + std::to_string(track.cylinder) + " head " + std::to_string(track.head) +
                               " twice");
        once = 1;
        if (track.cylinder == 0 && track.sectors == 0)
            return refused(check, ContainerFault::BadHeader, "a track of no sectors on the first cylinder");
    }
    return check;
}

} // namespace

// A CRC taken from the top bit down with the polynomial 0xA097. From a start of 0, the byte 0x01
// is shifted up to 0x8000 in seven steps and the eighth gives 0xA097. Passing an earlier result as
// `crc` continues the sum over further bytes.
std::uint16_t TeleDiskCrc(const std::uint8_t* bytes, std::size_t count, std::uint16_t crc)
{
    for (std::size_t i = 0; i < count; ++i) {
        crc = static_cast<std::uint16_t>(crc ^ bytes[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>(crc & 0x8000 ? crc << 1 ^ 0xA097 : crc << 1);
    }
    return crc;
}

// The image may be rewritten in place: shortened, padded with empty tracks or decompressed. The
// caller has to go on with `bytes` as this leaves it, not with a copy taken earlier.
ContainerCheck CheckContainer(Bytes& bytes)
{
    // Comes before any format check, so that the copies made there start from a bounded size.
    if (bytes.size() > kMaxContainerBytes) {
        ContainerCheck check;
        return refused(check, ContainerFault::TooLarge);
    }
    // Filled by the format's check and then read by tracksUsable through a reference, so it is
    // complete by the time it is walked.
    std::vector<TrackSeen> tracks;
    if (startsWith(bytes, "MV - CPC"))
        return tracksUsable(checkDsk(bytes, false, tracks), tracks);
    if (startsWith(bytes, "EXTENDED"))
        return tracksUsable(checkDsk(bytes, true, tracks), tracks);
    if (startsWith(bytes, "TD") || startsWith(bytes, "td"))
        return tracksUsable(checkTeleDisk(bytes, tracks), tracks);
    if (startsWith(bytes, "IMD "))
        return tracksUsable(checkImd(bytes, tracks), tracks);
    ContainerCheck check;
    // A squeezed image is decompressed by the library into a file of its own: it is not read.
    if (bytes.size() >= 2 && bytes[0] == 0x76 && bytes[1] == 0xFF)
        return refused(check, ContainerFault::Compressed);
    return refused(check, ContainerFault::Unknown);
}

// ---- TeleDisk's advanced compression ----

namespace {

// A power of two, so positions wrap with a mask; 4096 is also the 12 bits that position()
// delivers.
constexpr int kWindow = 4096;
constexpr int kLookAhead = 60;
constexpr int kThreshold = 2;
// 314 symbols: 0 to 255 are literals, and 256 to 313 are match lengths 3 to 60.
constexpr int kSymbols = 256 - kThreshold + kLookAhead; // literals and match lengths
// A binary tree with 314 leaves has 313 inner nodes, 627 in all, and the root is the last of them.
constexpr int kTable = kSymbols * 2 - 1;
constexpr int kRoot = kTable - 1;
constexpr unsigned kMaxFrequency = 0x8000;

// The upper six bits of a match position by the first byte of its code, and that code's length.
constexpr std::array<std::uint8_t, 256> makePositionCodes()
{
    std::array<std::uint8_t, 256> codes{};
    // The groups cover all 256 first bytes and give the 64 values of six bits. Bytes 0 to 31 mean
    // 0, 32 to 47 mean 1, and so on: the fewer bytes share a value, the longer its code.
    constexpr int groups[][2] = {{1, 32}, {3, 16}, {8, 8}, {12, 4}, {24, 2}, {16, 1}}; // values, bytes each
    int at = 0;
    int value = 0;
    for (const auto& group : groups) {
        for (int v = 0; v < group[0]; ++v, ++value) {
            for (int k = 0; k < group[1]; ++k)
                codes[static_cast<std::size_t>(at++)] = static_cast<std::uint8_t>(value);
        }
    }
    return codes;
}
constexpr std::array<std::uint8_t, 256> makePositionLengths()
{
    std::array<std::uint8_t, 256> lengths{};
    // Each pair is a code length and the number of first bytes that have it. The boundaries must
    // match those of makePositionCodes: 32 bytes share a 3-bit prefix, 16 bytes a 4-bit one.
    constexpr int groups[][2] = {{3, 32}, {4, 48}, {5, 64}, {6, 48}, {7, 48}, {8, 16}};
    int at = 0;
    for (const auto& group : groups) {
        for (int k = 0; k < group[1]; ++k)
            lengths[static_cast<std::size_t>(at++)] = static_cast<std::uint8_t>(group[0]);
    }
    return lengths;
}
constexpr std::array<std::uint8_t, 256> kPositionCode = makePositionCodes();
constexpr std::array<std::uint8_t, 256> kPositionLength = makePositionLengths();

class LzhDecoder {
public:
    LzhDecoder(const std::uint8_t* input, std::size_t size) : m_input(input), m_size(size)
    {
        // Every symbol starts with frequency 1. A son of `kTable` or more marks a leaf and holds
        // its symbol; `m_parent` at that same index tells which node the symbol sits in.
        for (int i = 0; i < kSymbols; ++i) {
            m_freq[i] = 1;
            m_son[i] = i + kTable;
            m_parent[i + kTable] = i;
        }
        // Nodes are joined in pairs, and two sons are always neighbours, so only the first is
        // stored. Nodes stay in order of rising frequency, which update() and rebuild() depend on.
        for (int i = 0, j = kSymbols; j <= kRoot; i += 2, ++j) {
            m_freq[j] = m_freq[i] + m_freq[i + 1];
            m_son[j] = i;
            m_parent[i] = m_parent[i + 1] = j;
        }
        // A sentinel above any frequency the tree reaches: it stops the scan in update() at the
        // end of the table. The root's parent of 0 ends the climb there.
        m_freq[kTable] = 0xFFFF;
        m_parent[kRoot] = 0;
    }

    // Whether any bit of the input is left.
    bool more() const { return m_at < m_size || m_realBits > 0; }

    int symbol()
    {
        // Each bit picks the first or second son until a leaf is reached. The tree is then
        // adjusted at once, because the next symbol's code is written for the changed tree.
        int c = m_son[kRoot];
        while (c < kTable)
            c = m_son[c + bit()];
        c -= kTable;
        update(c);
        return c;
    }

    int position()
    {
        // Eight bits are read whatever the code's length, and those beyond the code already belong
        // to the lower six. For 0x25 the code is 4 bits long with value 1, so two more bits are
        // read; if they are 1 and 0, the result is 64 + 22 = 86.
        unsigned i = byte();
        const unsigned upper = static_cast<unsigned>(kPositionCode[i]) << 6;
        for (int j = kPositionLength[i] - 2; j > 0; --j)
            i = (i << 1) + static_cast<unsigned>(bit());
        return static_cast<int>(upper | (i & 0x3F));
    }

private:
    void fill()
    {
        // Leaves at least 9 bits in the buffer, enough for either reader. New bytes go in just
        // below the bits still held.
        while (m_bits <= 8) {
            unsigned next = 0;
            if (m_at < m_size) {
                next = m_input[m_at++];
                // Zeros supplied after the input's end are not counted here, so more() turns false
                // although the buffer never runs dry.
                m_realBits += 8;
            }
            m_buffer = static_cast<std::uint16_t>(m_buffer | next << (8 - m_bits));
            m_bits += 8;
        }
    }
    int bit()
    {
        fill();
        const int value = (m_buffer & 0x8000) ? 1 : 0;
        m_buffer = static_cast<std::uint16_t>(m_buffer << 1);
        --m_bits;
        // Held at zero once padding is being read, so a symbol that runs over the end of the input
        // is finished with zero bits.
        m_realBits = m_realBits > 0 ? m_realBits - 1 : 0;
        return value;
    }
    unsigned byte()
    {
        fill();
        const unsigned value = m_buffer >> 8;
        m_buffer = static_cast<std::uint16_t>(m_buffer << 8);
        m_bits -= 8;
        m_realBits = m_realBits > 8 ? m_realBits - 8 : 0;
        return value;
    }

    void rebuild()
    {
        int j = 0;
        for (int i = 0; i < kTable; ++i) {
            if (m_son[i] >= kTable) {
                // Halving rounds up, so no leaf falls to 0: 1 stays 1 and 5 becomes 3. The leaves
                // keep their order and are packed at the front.
                m_freq[j] = (m_freq[i] + 1) / 2;
                m_son[j] = m_son[i];
                ++j;
            }
        }
        for (int i = 0, k = kSymbols; k < kTable; i += 2, ++k) {
            const unsigned f = m_freq[i] + m_freq[i + 1];
            m_freq[k] = f;
            int l = k - 1;
            // The new node goes in after the last one whose frequency is not greater, and those
            // above it move up. This keeps the order by frequency that pairing from the front
            // needs.
            while (f < m_freq[l])
                --l;
            ++l;
            for (int m = k; m > l; --m) {
                m_freq[m] = m_freq[m - 1];
                m_son[m] = m_son[m - 1];
            }
            m_freq[l] = f;
            m_son[l] = i;
        }
        // The moves above left the parents stale, so they are all derived again from the sons. An
        // inner node has two sons to point back; a leaf has just its symbol's entry.
        for (int i = 0; i < kTable; ++i) {
            const int k = m_son[i];
            m_parent[k] = i;
            if (k < kTable)
                m_parent[k + 1] = i;
        }
    }

    void update(int c)
    {
        // The root's frequency is the sum over all symbols. Scaling it down here keeps every count
        // below the sentinel.
        if (m_freq[kRoot] == kMaxFrequency)
            rebuild();
        c = m_parent[c + kTable];
        do {
            const unsigned k = ++m_freq[c];
            int l = c + 1;
            // A node that outgrows its neighbour changes places with the last node of lower
            // frequency. With 3, 3, 3, 4 and the first raised to 4, it swaps with the third,
            // giving 3, 3, 4, 4.
            if (k > m_freq[l]) {
                while (k > m_freq[++l]) {
                }
                --l;
                m_freq[c] = m_freq[l];
                m_freq[l] = k;
                // The subtrees move with their frequencies: each son, and its neighbour if it is
                // an inner node, must be told its new parent.
                const int i = m_son[c];
                m_parent[i] = l;
                if (i < kTable)
                    m_parent[i + 1] = l;
                const int j = m_son[l];
                m_son[l] = i;
                m_parent[j] = c;
                if (j < kTable)
                    m_parent[j + 1] = c;
                m_son[c] = j;
                // The climb goes on from the node's new place, whose parent is the one to be
                // counted next.
                c = l;
            }
        } while ((c = m_parent[c]) != 0);
    }

    const std::uint8_t* m_input;
    std::size_t m_size;
    std::size_t m_at = 0;
    // The next bit to read is the top one.
    std::uint16_t m_buffer = 0;
    int m_bits = 0;
    int m_realBits = 0;
    // One entry more than there are nodes, for the sentinel.
    std::array<unsigned, kTable + 1> m_freq{};
    std::array<int, kTable + kSymbols> m_parent{};
    std::array<int, kTable> m_son{};
};

} // namespace

// Appends to `output`, and what it already holds counts towards `limit`. On false the output keeps
// what was expanded so far, so the caller should discard it.
bool ExpandTeleDiskLzh(const std::uint8_t* input, std::size_t size, Bytes& output, std::size_t limit)
{
    LzhDecoder decoder(input, size);
    std::array<std::uint8_t, kWindow> window;
    // A match may point to places not yet written, so the starting contents are part of the
    // format.
    window.fill(' ');
    int r = kWindow - kLookAhead;
    while (decoder.more()) {
        const int c = decoder.symbol();
        if (c < 256) {
            if (output.size() >= limit)
                return false;
            output.push_back(static_cast<std::uint8_t>(c));
            window[static_cast<std::size_t>(r)] = static_cast<std::uint8_t>(c);
            r = (r + 1) & (kWindow - 1);
            continue;
        }
        // Position 0 is the byte written last. Reading it also moves the decoder past the match's
        // second part, so it has to happen once for each match, before the next symbol.
        const int from = (r - decoder.position() - 1) & (kWindow - 1);
        const int length = c - 255 + kThreshold;
        // Checked for the whole match before any of it is copied, so the output does not pass the
        // limit.
        if (output.size() + static_cast<std::size_t>(length) > limit)
            return false;
        // Copied byte by byte because source and target may overlap: position 0 with length 3
        // repeats the last byte three times, each read finding what the step before wrote.
        for (int k = 0; k < length; ++k) {
            const std::uint8_t b = window[static_cast<std::size_t>((from + k) & (kWindow - 1))];
            output.push_back(b);
            window[static_cast<std::size_t>(r)] = b;
            r = (r + 1) & (kWindow - 1);
        }
    }
    return true;
}

} // namespace zxMedia
