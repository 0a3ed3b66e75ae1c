#pragma once
// Generated media for the benchmarks: tapes of any number of blocks (header and data pairs, as
// a tape of many small files), a bare walk of a tape's length words, and a full 128-file disk.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ImageBuilders.h"

namespace benchgen {

using Bytes = std::vector<std::uint8_t>;

// Payload of every data block: small, so that a tape of a million blocks stays near 30 MB and
// the loader's per-block work, not the disk, is what is measured.
inline constexpr std::uint16_t kDataPayload = 32;

// `blocks` blocks: a program header, then its data block, again and again.
inline imagebuilders::TapeBuilder tapeBlocks(std::size_t blocks)
{
    imagebuilders::TapeBuilder tape;
    Bytes data(kDataPayload);
    for (std::size_t i = 0; i < kDataPayload; ++i)
        data[i] = static_cast<std::uint8_t>(i * 7);
    for (std::size_t i = 0; i < blocks; ++i) {
        if (i % 2 == 0) {
            char name[11];
            std::snprintf(name, sizeof name, "f%09zu", (blocks - i) % 1000000000); // names out of order
            tape.header(0, name, kDataPayload, 0x8000, kDataPayload);              // no auto-start line
        } else {
            tape.block(0xFF, data);
        }
    }
    return tape;
}

// Those blocks as a TAP.
inline Bytes makeTape(std::size_t blocks) { return tapeBlocks(blocks).tap(); }

// A TAP of `pairs` files: a program header and its data block each, 2 x pairs blocks.
inline Bytes makePairsTape(std::size_t pairs) { return makeTape(2 * pairs); }

// A TAP of `blocks` of the smallest kind there is: a data flag and a checksum around no payload,
// four bytes each, so that a listing is all per-block work and hardly any reading.
inline Bytes makeTinyTape(std::size_t blocks)
{
    imagebuilders::TapeBuilder tape;
    for (std::size_t i = 0; i < blocks; ++i)
        tape.block(0xFF, {});
    return tape.tap();
}

// The same blocks as a TZX of standard speed blocks, with a text block after every 1,000 blocks
// as a tape of many sides would have.
inline Bytes makeTzx(std::size_t blocks)
{
    imagebuilders::TzxBuilder tzx;
    const std::vector<Bytes> tape = tapeBlocks(blocks).blockBytes();
    for (std::size_t i = 0; i < tape.size(); ++i) {
        tzx.standard(tape[i]);
        if (i % 1000 == 999)
            tzx.text("part " + std::to_string(i / 1000));
    }
    return tzx.tzx();
}

// The baseline: the least any tape lister must do, reading the whole file into memory and
// stepping from length word to length word. Returns the number of blocks, or -1 when a length
// runs past the end.
inline long long walkLengthWords(const std::string& path, Bytes& buffer)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return -1;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    buffer.resize(static_cast<std::size_t>(size));
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
    std::fclose(file);
    if (got != buffer.size())
        return -1;
    long long blocks = 0;
    std::size_t at = 0;
    while (at + 2 <= buffer.size()) {
        const std::size_t length = buffer[at] | (buffer[at + 1] << 8);
        at += 2 + length;
        if (at > buffer.size())
            return -1;
        ++blocks;
    }
    return at == buffer.size() ? blocks : -1;
}

// A 160-track TRD (type 22) whose catalogue is full: 128 files of the common kinds.
inline Bytes makeFullDisk()
{
    imagebuilders::DiskImageBuilder disk;
    disk.diskType(22).label("BENCHDSK");
    const char types[] = {'B', 'C', 'D', '#', 'C', 'C', 'B', 'C'};
    for (int i = 0; i < 128; ++i) {
        char name[9];
        std::snprintf(name, sizeof name, "fil%05d", (i * 37) % 128);
        const std::uint16_t start = i % 8 == 1 ? 16384 : static_cast<std::uint16_t>(24000 + i * 100);
        const std::uint16_t length = i % 8 == 1 ? 6912 : static_cast<std::uint16_t>(256 * (1 + i % 9) - 20);
        disk.addFile(name, types[i % 8], start, length, static_cast<std::uint8_t>((length + 255) / 256));
    }
    return disk.trd();
}

} // namespace benchgen
