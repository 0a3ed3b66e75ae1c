/*
 * XORs a tape block's flag and payload into one byte, pairs it with the stored byte and words the
 * outcome.
 */
#include "TapeChecksum.h"

namespace content {

namespace {

std::string hexByte(std::uint8_t b)
{
    constexpr char digits[] = "0123456789ABCDEF";
    return {'0', 'x', digits[b >> 4], digits[b & 0x0F]};
}

} // namespace

std::uint8_t TapeChecksum(std::uint8_t flag, ByteSpan payload)
{
    // Flag 0xFF with payload 01 02 gives 0xFC; an empty payload gives the flag itself.
    std::uint8_t sum = flag;
    for (std::size_t i = 0; i < payload.size; ++i)
        sum ^= payload[i];
    return sum;
}

ChecksumVerdict CheckTapeBlock(std::uint8_t flag, ByteSpan payload, std::uint8_t stored)
{
    return {stored, TapeChecksum(flag, payload)};
}

std::string DescribeChecksum(const ChecksumVerdict& verdict)
{
    if (verdict.ok())
        return "Checksum OK (" + hexByte(verdict.stored) + ")";
    return "Checksum wrong: stored " + hexByte(verdict.stored) + ", computed " + hexByte(verdict.computed);
}

} // namespace content
