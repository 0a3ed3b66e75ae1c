#pragma once
// Little-endian values out of a range of bytes, every read checked against the range's end.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace veltrane {

// Reads 8-, 16- and 32-bit little-endian values at offsets of bytes it does not own. A read that
// would pass the end gives 0 and marks the reader, so a record can be decoded field by field and
// judged once: ok() is false when any of its fields lay outside the bytes.
class LittleEndianReader {
public:
    constexpr LittleEndianReader(const std::uint8_t* data, std::size_t size) noexcept : m_data(data), m_size(size) {}
    template <std::size_t N>
    constexpr explicit LittleEndianReader(const std::uint8_t (&bytes)[N]) noexcept : LittleEndianReader(bytes, N)
    {
    }

    constexpr std::size_t size() const noexcept { return m_size; }
    constexpr bool holds(std::size_t at, std::size_t width) const noexcept
    {
        return at <= m_size && width <= m_size - at;
    }
    constexpr bool ok() const noexcept { return !m_overrun; }

    std::uint8_t u8(std::size_t at) noexcept { return check(at, 1) ? m_data[at] : 0; }

    std::uint16_t u16(std::size_t at) noexcept
    {
        if (!check(at, 2))
            return 0;
        return static_cast<std::uint16_t>(m_data[at] | (m_data[at + 1] << 8));
    }

    std::uint32_t u32(std::size_t at) noexcept
    {
        if (!check(at, 4))
            return 0;
        return static_cast<std::uint32_t>(m_data[at]) | (static_cast<std::uint32_t>(m_data[at + 1]) << 8) |
               (static_cast<std::uint32_t>(m_data[at + 2]) << 16) | (static_cast<std::uint32_t>(m_data[at + 3]) << 24);
    }

    // The 32 bits as two's complement, as the package format stores its offsets and sizes.
    std::int32_t i32(std::size_t at) noexcept
    {
        const std::uint32_t bits = u32(at);
        std::int32_t value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

private:
    bool check(std::size_t at, std::size_t width) noexcept
    {
        if (holds(at, width))
            return true;
        m_overrun = true;
        return false;
    }

    const std::uint8_t* m_data;
    std::size_t m_size;
    bool m_overrun = false;
};

} // namespace veltrane
