/*
 * Builds disk images in memory, byte by byte, for several container formats, and single files with
 * +3DOS or Hobeta headers. A RawDisk, plain sectors in track order, is the common input:
 * rawFromTrd and Plus3DiskBuilder make one, and cpcDsk, extendedDsk, teleDisk and imageDisk each
 * wrap it. Tracks are numbered cylinder by cylinder with the heads interleaved, so a track's
 * cylinder is its number divided by the heads and its head is the remainder. teleDiskAdvanced
 * works on the finished output of teleDisk, not on a RawDisk.
 */
#include "ContainerBuilders.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace imagebuilders {

namespace {

// Low byte first, and anything above 16 bits is dropped: 4864 (0x1300) is written as 00 13.
void put16(Bytes& out, unsigned value)
{
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void putText(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

// The smallest code for which 128 shifted left by it reaches the size: 256 gives 1, 512 gives 2. A
// size that is not a power of two is rounded up.
unsigned sizeCode(unsigned size)
{
    unsigned code = 0;
    while ((128u << code) < size)
        ++code;
    return code;
}

bool missing(const ContainerOptions& options, unsigned track)
{
    return std::find(options.missingTracks.begin(), options.missingTracks.end(), track) != options.missingTracks.end();
}

// Both numbers count from 0 here, while the sector numbers written into the images start at 1.
// With 9 sectors of 512 bytes, track 2, sector 3 is at (2 * 9 + 3) * 512 = 10752.
const std::uint8_t* sectorAt(const RawDisk& disk, unsigned track, unsigned sector)
{
    return disk.bytes.data() + (std::size_t{track} * disk.sectors + sector) * disk.sectorSize;
}

// TeleDisk's CRC: polynomial 0xA097, most significant bit first, from 0.
std::uint16_t tdCrc(const std::uint8_t* bytes, std::size_t count)
{
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < count; ++i) {
        crc ^= static_cast<std::uint16_t>(bytes[i] << 8);
        for (int b = 0; b < 8; ++b)
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0xA097 : crc << 1);
    }
    return crc;
}

// The track-info block of a CPC DSK track, its sectors' data after it.
Bytes dskTrack(const RawDisk& disk, unsigned track, bool extended, bool absent)
{
    Bytes out;
    putText(out, "Track-Info\r\n");
    // Pads the 12-byte signature to 16, which puts the sector count at 0x15 and the sector list at
    // 0x18.
    out.resize(0x10, 0);
    out.push_back(static_cast<std::uint8_t>(track / disk.heads));
    out.push_back(static_cast<std::uint8_t>(track % disk.heads));
    out.push_back(0);
    out.push_back(0);
    out.push_back(static_cast<std::uint8_t>(sizeCode(disk.sectorSize)));
    // An absent track keeps its block but lists no sectors, so neither loop below adds anything.
    const unsigned count = absent ? 0 : disk.sectors;
    out.push_back(static_cast<std::uint8_t>(count));
    out.push_back(0x4E);
    out.push_back(0xE5);
    for (unsigned s = 0; s < count; ++s) {
        out.push_back(static_cast<std::uint8_t>(track / disk.heads));
        out.push_back(static_cast<std::uint8_t>(track % disk.heads));
        out.push_back(static_cast<std::uint8_t>(s + 1));
        out.push_back(static_cast<std::uint8_t>(sizeCode(disk.sectorSize)));
        out.push_back(0);
        out.push_back(0);
        // Only the extended format gives each sector its own data length; the plain one leaves
        // these two bytes zero.
        if (extended)
            put16(out, disk.sectorSize);
        else
            put16(out, 0);
    }
    // The data must start exactly 256 bytes into the block. The list takes 24 + 8 bytes a sector,
    // 152 for 16 sectors, so up to 29 sectors fit before this resize would cut it.
    out.resize(256, 0);
    for (unsigned s = 0; s < count; ++s) {
        const std::uint8_t* data = sectorAt(disk, track, s);
        out.insert(out.end(), data, data + disk.sectorSize);
    }
    return out;
}

} // namespace

// A TR-DOS track is 16 * 256 = 4096 bytes, so a 655360-byte image with 2 heads has 80 cylinders. A
// partial last track is not counted in the cylinders, though its bytes stay in the copy. The heads
// must not be 0.
RawDisk rawFromTrd(const Bytes& trd, unsigned heads)
{
    RawDisk disk;
    disk.heads = heads;
    disk.sectors = 16;
    disk.sectorSize = 256;
    disk.cylinders = static_cast<unsigned>(trd.size() / 4096 / heads);
    disk.bytes = trd;
    return disk;
}

Bytes cpcDsk(const RawDisk& disk, const ContainerOptions& options)
{
    Bytes out;
    putText(out, "MV - CPCEMU Disk-File\r\nDisk-Info\r\n");
    putText(out, "veltrane test");
    // The two texts take 34 + 13 = 47 bytes, and the padding brings the cylinder count to its
    // fixed place at 0x30. A longer creator text would be cut here.
    out.resize(0x30, 0);
    out.push_back(static_cast<std::uint8_t>(disk.cylinders));
    out.push_back(static_cast<std::uint8_t>(disk.heads));
    // The plain format has one track length for the whole disk, its 256-byte info block included:
    // 9 sectors of 512 bytes give 4864.
    put16(out, 256 + disk.sectors * disk.sectorSize);
    out.resize(256, 0);
    for (unsigned t = 0; t < disk.cylinders * disk.heads; ++t) {
        Bytes track = dskTrack(disk, t, false, missing(options, t));
        // A missing track is padded to the full length too, because a reader finds track t by
        // multiplying; a shorter block would shift every track after it.
        track.resize(256 + disk.sectors * disk.sectorSize, 0);
        out.insert(out.end(), track.begin(), track.end());
    }
    return out;
}

Bytes extendedDsk(const RawDisk& disk, const ContainerOptions& options)
{
    Bytes out;
    putText(out, "EXTENDED CPC DSK File\r\nDisk-Info\r\n");
    putText(out, "veltrane test");
    out.resize(0x30, 0);
    out.push_back(static_cast<std::uint8_t>(disk.cylinders));
    out.push_back(static_cast<std::uint8_t>(disk.heads));
    out.resize(256, 0);
    for (unsigned t = 0; t < disk.cylinders * disk.heads; ++t) {
        // The size table was zeroed above, and a zero there says that the track is not in the
        // file, so nothing else has to be written for it.
        if (missing(options, t))
            continue;
        Bytes track = dskTrack(disk, t, true, false);
        // The table counts in units of 256 bytes, so the track is rounded up to a whole unit
        // first: 4864 bytes become 19. The table runs from 0x34 to the end of the header, with
        // room for 204 tracks.
        track.resize((track.size() + 255) / 256 * 256, 0);
        out[0x34 + t] = static_cast<std::uint8_t>(track.size() / 256);
        out.insert(out.end(), track.begin(), track.end());
    }
    return out;
}

// Writes the uncompressed form. The comment flag (0x80) in the header and the comment block go
// together, since a reader looks for the block only when the flag is set. The header's CRC covers
// the ten bytes before it.
Bytes teleDisk(const RawDisk& disk, const ContainerOptions& options)
{
    Bytes out = {'T',  'D',
                 0,    0,
                 0x15, 0,
                 3,    static_cast<std::uint8_t>(options.comment.empty() ? 0 : 0x80),
                 0,    static_cast<std::uint8_t>(disk.heads)};
    put16(out, tdCrc(out.data(), 10));
    if (!options.comment.empty()) {
        // Built apart from the output because its CRC comes first in the file but covers the
        // length, the date and the text. The year is stored from 1900 and the month from 0, so May
        // 2024 is 124 and 4.
        Bytes block;
        put16(block, static_cast<unsigned>(options.comment.size()));
        block.push_back(static_cast<std::uint8_t>(options.date[0] - 1900));
        block.push_back(static_cast<std::uint8_t>(options.date[1] - 1));
        for (int i = 2; i < 6; ++i)
            block.push_back(static_cast<std::uint8_t>(options.date[i]));
        putText(block, options.comment);
        put16(out, tdCrc(block.data(), block.size()));
        out.insert(out.end(), block.begin(), block.end());
    }
    for (unsigned t = 0; t < disk.cylinders * disk.heads; ++t) {
        if (missing(options, t))
            continue;
        const std::size_t header = out.size();
        out.push_back(static_cast<std::uint8_t>(disk.sectors));
        out.push_back(static_cast<std::uint8_t>(t / disk.heads));
        out.push_back(static_cast<std::uint8_t>(t % disk.heads));
        // Track and sector headers keep only the low byte of a CRC. This one covers the three
        // bytes just written, while the sector's below covers its data, not its header.
        out.push_back(static_cast<std::uint8_t>(tdCrc(out.data() + header, 3) & 0xFF));
        for (unsigned s = 0; s < disk.sectors; ++s) {
            const std::uint8_t* data = sectorAt(disk, t, s);
            out.push_back(static_cast<std::uint8_t>(t / disk.heads));
            out.push_back(static_cast<std::uint8_t>(t % disk.heads));
            out.push_back(static_cast<std::uint8_t>(s + 1));
            out.push_back(static_cast<std::uint8_t>(sizeCode(disk.sectorSize)));
            out.push_back(0);
            out.push_back(static_cast<std::uint8_t>(tdCrc(data, disk.sectorSize) & 0xFF));
            // The length counts the encoding byte that follows it, hence the 1 added; encoding 0
            // means that the sector's bytes are stored as they are.
            put16(out, disk.sectorSize + 1);
            out.push_back(0);
            out.insert(out.end(), data, data + disk.sectorSize);
        }
    }
    // A sector count of 0xFF in place of a track header ends the image.
    out.push_back(0xFF);
    return out;
}

namespace {

// TeleDisk's advanced compression writes adaptive Huffman codes over 314 symbols (the 256 bytes
// and 58 match lengths); these images use the bytes alone.
class LiteralCoder {
public:
    // Every symbol starts with a count of 1. Leaves take nodes 0 to 313, and each pair of
    // neighbours gets a parent from 314 up to the root at 626. A son value of kT or more marks a
    // leaf and holds its symbol plus kT.
    LiteralCoder()
    {
        for (int i = 0; i < kN; ++i) {
            freq[i] = 1;
            son[i] = i + kT;
            parent[i + kT] = i;
        }
        for (int i = 0, j = kN; j <= kR; i += 2, ++j) {
            freq[j] = freq[i] + freq[i + 1];
            son[j] = i;
            parent[i] = parent[i + 1] = j;
        }
        // A sentinel above any count a node can reach, so that the search in update stops at the
        // root.
        freq[kT] = 0xFFFF;
        parent[kR] = 0;
    }

    // Siblings sit at an even and the following odd index, so the low bit of a node's index is its
    // branch. The walk goes from leaf to root, and the path is added reversed because a decoder
    // starts at the root. The tree changes only after the code is out, as the decoder can update
    // only once it knows the symbol.
    void encode(int c, std::vector<int>& bits)
    {
        std::vector<int> path;
        for (int k = parent[c + kT]; k != kR; k = parent[k])
            path.push_back(k & 1);
        bits.insert(bits.end(), path.rbegin(), path.rend());
        update(c);
    }

private:
    static constexpr int kN = 314;
    static constexpr int kT = kN * 2 - 1;
    static constexpr int kR = kT - 1;

    // Halves the counts and builds the tree anew. Leaves are packed to the front in their order,
    // and rounding up keeps a count of 1 from becoming 0. Each new parent is then inserted where
    // the counts stay in ascending order, and the parent links are derived from the sons last.
    void rebuild()
    {
        int j = 0;
        for (int i = 0; i < kT; ++i) {
            if (son[i] >= kT) {
                freq[j] = (freq[i] + 1) / 2;
                son[j] = son[i];
                ++j;
            }
        }
        for (int i = 0, k = kN; k < kT; i += 2, ++k) {
            const unsigned f = freq[i] + freq[i + 1];
            int l = k - 1;
            while (f < freq[l])
                --l;
            ++l;
            for (int m = k; m > l; --m) {
                freq[m] = freq[m - 1];
                son[m] = son[m - 1];
            }
            freq[l] = f;
            son[l] = i;
        }
        for (int i = 0; i < kT; ++i) {
            const int k = son[i];
            parent[k] = i;
            if (k < kT)
                parent[k + 1] = i;
        }
    }

    // Adds one to each node from the leaf to the root, keeping counts ascending by index. A node
    // that overtakes its neighbour swaps with the last node of its old count: the first use of
    // symbol 0 raises node 0 to 2 and swaps it with node 313, as node 314 already holds 2. The
    // walk then goes on from the new place, and ends at the root, whose parent is 0.
    void update(int c)
    {
        if (freq[kR] == 0x8000)
            rebuild();
        c = parent[c + kT];
        do {
            const unsigned k = ++freq[c];
            int l = c + 1;
            if (k > freq[l]) {
                while (k > freq[++l]) {
                }
                --l;
                freq[c] = freq[l];
                freq[l] = k;
                const int i = son[c];
                parent[i] = l;
                if (i < kT)
                    parent[i + 1] = l;
                const int j = son[l];
                son[l] = i;
                parent[j] = c;
                if (j < kT)
                    parent[j + 1] = c;
                son[c] = j;
                c = l;
            }
        } while ((c = parent[c]) != 0);
    }

    unsigned freq[kT + 1] = {};
    int parent[kT + kN] = {};
    int son[kT] = {};
};

} // namespace

// The 12-byte header stays uncompressed, so the image must have at least that many bytes. The
// lower-case signature marks the compression and lies under the header's CRC, which is why that is
// computed again. Everything after it, a comment block included, is coded.
Bytes teleDiskAdvanced(const Bytes& image)
{
    Bytes out(image.begin(), image.begin() + 12);
    out[0] = 't';
    out[1] = 'd';
    const std::uint16_t crc = tdCrc(out.data(), 10);
    out[10] = static_cast<std::uint8_t>(crc & 0xFF);
    out[11] = static_cast<std::uint8_t>(crc >> 8);
    LiteralCoder coder;
    std::vector<int> bits;
    for (std::size_t i = 12; i < image.size(); ++i)
        coder.encode(image[i], bits);
    std::uint8_t byte = 0;
    int count = 0;
    for (const int bit : bits) {
        byte = static_cast<std::uint8_t>(byte << 1 | bit);
        if (++count == 8) {
            out.push_back(byte);
            byte = 0;
            count = 0;
        }
    }
    // The last bits move to the top of their byte with zeros below: 101 becomes 0xA0.
    if (count > 0)
        out.push_back(static_cast<std::uint8_t>(byte << (8 - count)));
    return out;
}

Bytes imageDisk(const RawDisk& disk, const ContainerOptions& options)
{
    Bytes out;
    putText(out, "IMD 1.18: 17/05/2024 13:02:44\r\n");
    putText(out, options.comment);
    // This byte ends the header text, so the comment must not contain it.
    out.push_back(0x1A);
    for (unsigned t = 0; t < disk.cylinders * disk.heads; ++t) {
        if (missing(options, t))
            continue;
        out.push_back(5); // 250 kbps MFM
        out.push_back(static_cast<std::uint8_t>(t / disk.heads));
        out.push_back(static_cast<std::uint8_t>(t % disk.heads));
        out.push_back(static_cast<std::uint8_t>(disk.sectors));
        out.push_back(static_cast<std::uint8_t>(sizeCode(disk.sectorSize)));
        // The numbering map lists the sectors in the order in which their data follows.
        for (unsigned s = 0; s < disk.sectors; ++s)
            out.push_back(static_cast<std::uint8_t>(s + 1));
        for (unsigned s = 0; s < disk.sectors; ++s) {
            const std::uint8_t* data = sectorAt(disk, t, s);
            // Record type 1: a full sector of ordinary data follows.
            out.push_back(1);
            out.insert(out.end(), data, data + disk.sectorSize);
        }
    }
    return out;
}

// The length is stored twice: with the header in four bytes at 11, and without it in two bytes at
// 16. For 300 bytes of data these are 428 (AC 01 00 00) and 300 (2C 01).
Bytes plus3File(std::uint8_t type, const Bytes& data, std::uint16_t param1, std::uint16_t param2)
{
    Bytes out(128, 0);
    std::memcpy(out.data(), "PLUS3DOS\x1A", 9);
    out[9] = 1;
    const std::uint32_t total = static_cast<std::uint32_t>(128 + data.size());
    for (int i = 0; i < 4; ++i)
        out[11 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(total >> (8 * i));
    out[15] = type;
    out[16] = static_cast<std::uint8_t>(data.size() & 0xFF);
    out[17] = static_cast<std::uint8_t>(data.size() >> 8);
    out[18] = static_cast<std::uint8_t>(param1 & 0xFF);
    out[19] = static_cast<std::uint8_t>(param1 >> 8);
    out[20] = static_cast<std::uint8_t>(param2 & 0xFF);
    out[21] = static_cast<std::uint8_t>(param2 >> 8);
    // The checksum is the sum of the first 127 bytes modulo 256, so it has to come after all the
    // other fields.
    unsigned sum = 0;
    for (int i = 0; i < 127; ++i)
        sum += out[static_cast<std::size_t>(i)];
    out[127] = static_cast<std::uint8_t>(sum);
    Bytes file(128 + data.size());
    std::copy(out.begin(), out.end(), file.begin());
    std::copy(data.begin(), data.end(), file.begin() + 128);
    return file;
}

// Only records the file; disk() does the layout. Files are numbered from 0 in the order of these
// calls, and erase and pokeBlock use that number.
Plus3DiskBuilder& Plus3DiskBuilder::add(std::uint8_t user, const std::string& name, const std::string& extension,
                                        const Bytes& data)
{
    m_files.push_back(File{user, name, extension, data});
    return *this;
}

Plus3DiskBuilder& Plus3DiskBuilder::erase(int index)
{
    m_erased.push_back(index);
    return *this;
}

Plus3DiskBuilder& Plus3DiskBuilder::pokeBlock(int index, int slot, std::uint8_t block)
{
    m_pokes.push_back({index, slot, block});
    return *this;
}

Plus3DiskBuilder& Plus3DiskBuilder::withoutSpec()
{
    m_spec = false;
    return *this;
}

RawDisk Plus3DiskBuilder::disk() const
{
    RawDisk disk;
    disk.cylinders = 40;
    disk.heads = 1;
    disk.sectors = 9;
    disk.sectorSize = 512;
    // 0xE5 in a directory entry's first byte marks it free, so the fill also leaves an empty
    // directory.
    disk.bytes.assign(40u * 9 * 512, 0xE5);
    if (m_spec) {
        // The values repeat the geometry used here: 40 tracks, 9 sectors, size code 2 (512 bytes),
        // 1 reserved track, blocks of 128 << 3 = 1024 bytes and 2 directory blocks.
        const std::uint8_t spec[] = {0, 0, 40, 9, 2, 1, 3, 2, 0x2A, 0x52};
        std::fill(disk.bytes.begin(), disk.bytes.begin() + 512, 0);
        std::copy(std::begin(spec), std::end(spec), disk.bytes.begin());
    }
    constexpr std::size_t dataStart = 9 * 512; // block 0 starts after the reserved track
    std::size_t entry = 0;
    unsigned nextBlock = 2; // the directory takes blocks 0 and 1
    // Files get consecutive blocks. An erased file keeps its blocks and data; just its user byte
    // changes. The two directory blocks hold 64 entries, and the data has to fit in blocks 2 to
    // 174.
    for (std::size_t f = 0; f < m_files.size(); ++f) {
        const File& file = m_files[f];
        const bool erased = std::find(m_erased.begin(), m_erased.end(), static_cast<int>(f)) != m_erased.end();
        const std::size_t blocks = (file.data.size() + 1023) / 1024;
        const std::size_t records = (file.data.size() + 127) / 128;
        // One entry covers 16 blocks, or 128 records. A file of 20000 bytes has 20 blocks and 157
        // records, so it takes two entries, with 128 and 29 records. An empty file still gets one
        // entry.
        const std::size_t extents = std::max<std::size_t>(1, (blocks + 15) / 16);
        for (std::size_t e = 0; e < extents; ++e, ++entry) {
            std::uint8_t* d = disk.bytes.data() + dataStart + entry * 32;
            std::memset(d, 0, 32);
            d[0] = erased ? 0xE5 : file.user;
            std::string name = file.name;
            name.resize(8, ' ');
            std::string extension = file.extension;
            extension.resize(3, ' ');
            std::memcpy(d + 1, name.data(), 8);
            std::memcpy(d + 9, extension.data(), 3);
            d[12] = static_cast<std::uint8_t>(e & 0x1F);
            d[14] = static_cast<std::uint8_t>(e >> 5);
            // The inner minimum keeps the unsigned subtraction from wrapping below zero.
            d[15] = static_cast<std::uint8_t>(std::min<std::size_t>(128, records - std::min(records, e * 128)));
            for (std::size_t b = 0; b < 16 && e * 16 + b < blocks; ++b)
                d[16 + b] = static_cast<std::uint8_t>(nextBlock + e * 16 + b);
            // Applied after the real block numbers so that it replaces them, and only in the
            // file's first entry. The data itself stays where it was.
            for (const std::vector<int>& poke : m_pokes) {
                if (poke[0] == static_cast<int>(f) && e == 0)
                    d[16 + poke[1]] = static_cast<std::uint8_t>(poke[2]);
            }
        }
        std::copy(file.data.begin(), file.data.end(),
                  disk.bytes.begin() + static_cast<long>(dataStart + std::size_t{nextBlock} * 1024));
        nextBlock += static_cast<unsigned>(blocks);
    }
    return disk;
}

Bytes hobeta(const std::string& name, std::uint8_t type, std::uint16_t start, std::uint16_t length,
             std::uint8_t sectors, const Bytes& data, std::uint16_t sumDelta)
{
    Bytes out(17, 0);
    std::string padded = name;
    padded.resize(8, ' ');
    std::memcpy(out.data(), padded.data(), 8);
    out[8] = type;
    out[9] = static_cast<std::uint8_t>(start & 0xFF);
    out[10] = static_cast<std::uint8_t>(start >> 8);
    out[11] = static_cast<std::uint8_t>(length & 0xFF);
    out[12] = static_cast<std::uint8_t>(length >> 8);
    out[13] = 0;
    out[14] = sectors;
    // The sum covers the 15 bytes before it, each times 257 plus its index. A sumDelta other than
    // 0 makes the stored checksum wrong on purpose.
    unsigned sum = 0;
    for (unsigned i = 0; i < 15; ++i)
        sum += out[i] * 257u + i;
    sum += sumDelta;
    out[15] = static_cast<std::uint8_t>(sum & 0xFF);
    out[16] = static_cast<std::uint8_t>((sum >> 8) & 0xFF);
    Bytes body = data;
    // The body is exactly the sectors the header claims: shorter data is padded with zeros, longer
    // data is cut.
    body.resize(std::size_t{sectors} * 256, 0);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

} // namespace imagebuilders
