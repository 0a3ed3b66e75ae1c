#pragma once
// A tape block's checksum: the XOR of its flag and payload bytes, against the byte stored after them.
#include <cstdint>
#include <string>

#include "ContentBytes.h"

namespace content {

std::uint8_t TapeChecksum(std::uint8_t flag, ByteSpan payload);

struct ChecksumVerdict {
    std::uint8_t stored = 0;
    std::uint8_t computed = 0;
    bool ok() const { return stored == computed; }
};

ChecksumVerdict CheckTapeBlock(std::uint8_t flag, ByteSpan payload, std::uint8_t stored);

// "Checksum OK (0x3F)" or "Checksum wrong: stored 0x12, computed 0x3F".
std::string DescribeChecksum(const ChecksumVerdict& verdict);

} // namespace content
