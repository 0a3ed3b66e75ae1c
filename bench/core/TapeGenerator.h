#pragma once
// Generated media for the benchmarks: tapes of any number of blocks (header and data pairs, as
// a tape of many small files), a bare walk of a tape's length words, and a full 128-file disk.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace benchgen {

using Bytes = std::vector<std::uint8_t>;

// Payload of every data block: small, so that a tape of a million blocks stays near 30 MB and
// the loader's per-block work, not the disk, is what is measured.
inline constexpr std::uint16_t kDataPayload = 32;

inline void appendBlock(Bytes& out, std::uint8_t flag, const std::uint8_t* payload, std::size_t length)
{
    const auto stored = static_cast<std::uint16_t>(length + 2);
    out.push_back(static_cast<std::uint8_t>(stored & 0xFF));
    out.push_back(static_cast<std::uint8_t>(stored >> 8));
    out.push_back(flag);
    std::uint8_t sum = flag;
    for (std::size_t i = 0; i < length; ++i) {
        out.push_back(payload[i]);
        sum = static_cast<std::uint8_t>(sum ^ payload[i]);
    }
    out.push_back(sum);
}

// A TAP of `blocks` blocks: a program header, then its data block, again and again.
inline Bytes makeTape(std::size_t blocks)
{
    Bytes out;
    out.reserve(blocks / 2 * (21 + kDataPayload + 4) + 64);
    std::uint8_t header[17];
    std::uint8_t data[kDataPayload];
    for (std::size_t i = 0; i < kDataPayload; ++i)
        data[i] = static_cast<std::uint8_t>(i * 7);
    for (std::size_t i = 0; i < blocks; ++i) {
        if (i % 2 == 0) {
            char name[11];
            std::snprintf(name, sizeof name, "f%09zu", (blocks - i) % 1000000000); // names out of order
            header[0] = 0;
            std::memcpy(header + 1, name, 10);
            header[11] = kDataPayload & 0xFF;
            header[12] = kDataPayload >> 8;
            header[13] = 0x00, header[14] = 0x80; // no auto-start line
            header[15] = kDataPayload & 0xFF, header[16] = kDataPayload >> 8;
            appendBlock(out, 0x00, header, sizeof header);
        } else {
            appendBlock(out, 0xFF, data, sizeof data);
        }
    }
    return out;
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
    Bytes disk(655360, 0);
    const char types[] = {'B', 'C', 'D', '#', 'C', 'C', 'B', 'C'};
    int track = 1;
    int sector = 0;
    for (int i = 0; i < 128; ++i) {
        std::uint8_t* entry = disk.data() + 16 * i;
        char name[9];
        std::snprintf(name, sizeof name, "fil%05d", (i * 37) % 128);
        std::memcpy(entry, name, 8);
        entry[8] = static_cast<std::uint8_t>(types[i % 8]);
        const std::uint16_t start = i % 8 == 1 ? 16384 : static_cast<std::uint16_t>(24000 + i * 100);
        const std::uint16_t length = i % 8 == 1 ? 6912 : static_cast<std::uint16_t>(256 * (1 + i % 9) - 20);
        const std::uint8_t sectors = static_cast<std::uint8_t>((length + 255) / 256);
        entry[9] = static_cast<std::uint8_t>(start & 0xFF), entry[10] = static_cast<std::uint8_t>(start >> 8);
        entry[11] = static_cast<std::uint8_t>(length & 0xFF), entry[12] = static_cast<std::uint8_t>(length >> 8);
        entry[13] = sectors, entry[14] = static_cast<std::uint8_t>(sector), entry[15] = static_cast<std::uint8_t>(track);
        sector += sectors;
        track += sector / 16;
        sector %= 16;
    }
    std::uint8_t* system = disk.data() + 8 * 256;
    system[225] = static_cast<std::uint8_t>(sector);
    system[226] = static_cast<std::uint8_t>(track);
    system[227] = 22;
    system[228] = 128;
    system[229] = 0x10, system[230] = 0x01;
    system[231] = 16;
    std::memcpy(system + 245, "BENCHDSK", 8);
    return disk;
}

} // namespace benchgen
