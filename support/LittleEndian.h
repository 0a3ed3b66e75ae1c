#pragma once
// Little-endian values out of a range of bytes, every read checked against the range's end.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace veltrane {

// A record of N bytes: a buffer of at least N bytes, or N bytes at a place the caller has measured
// once (inside). Its fields sit at constant offsets, which are checked against N when the code is
// compiled, so reading them costs nothing more.
template <std::size_t N>
class LittleEndianRecord {
public:
    template <std::size_t Size>
    explicit constexpr LittleEndianRecord(const std::uint8_t (&bytes)[Size]) noexcept : m_bytes(bytes)
    {
        static_assert(Size >= N, "the buffer is shorter than the record");
    }

    // The N bytes from place on, which the caller has made sure lie inside its bytes.
    static constexpr LittleEndianRecord inside(const std::uint8_t* place) noexcept
    {
        return LittleEndianRecord(Measured{}, place);
    }

    const std::uint8_t* data() const noexcept { return m_bytes; }

    template <std::size_t At>
    std::uint8_t u8() const noexcept
    {
        static_assert(At + 1 <= N, "field outside the record");
        return m_bytes[At];
    }

    template <std::size_t At>
    std::uint16_t u16() const noexcept
    {
        static_assert(At + 2 <= N, "field outside the record");
        return static_cast<std::uint16_t>(m_bytes[At] | (m_bytes[At + 1] << 8));
    }

    template <std::size_t At>
    std::uint32_t u32() const noexcept
    {
        static_assert(At + 4 <= N, "field outside the record");
        return static_cast<std::uint32_t>(m_bytes[At]) | (static_cast<std::uint32_t>(m_bytes[At + 1]) << 8) |
               (static_cast<std::uint32_t>(m_bytes[At + 2]) << 16) |
               (static_cast<std::uint32_t>(m_bytes[At + 3]) << 24);
    }

    template <std::size_t At>
    std::int32_t i32() const noexcept
    {
        const std::uint32_t bits = u32<At>();
        std::int32_t value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

private:
    struct Measured {};
    constexpr LittleEndianRecord(Measured, const std::uint8_t* place) noexcept : m_bytes(place) {}

    const std::uint8_t* m_bytes;
};

// Reads 8-, 16- and 32-bit little-endian values at any offsets of bytes it does not own, each read
// checked. A read that would pass the end gives 0 and marks the reader, so a record can be decoded
// field by field and judged once: ok() is false when any of its fields lay outside the bytes.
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

    std::uint8_t u8(std::size_t at) noexcept { return fits<1>(at) ? m_data[at] : 0; }

    std::uint16_t u16(std::size_t at) noexcept
    {
        if (!fits<2>(at))
            return 0;
        return static_cast<std::uint16_t>(m_data[at] | (m_data[at + 1] << 8));
    }

    std::uint32_t u32(std::size_t at) noexcept
    {
        if (!fits<4>(at))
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
    // The width is a constant, so that a loop over one reader compares each offset once.
    template <std::size_t Width>
    bool fits(std::size_t at) noexcept
    {
        if (m_size >= Width && at <= m_size - Width)
            return true;
        m_overrun = true;
        return false;
    }

    const std::uint8_t* m_data;
    std::size_t m_size;
    bool m_overrun = false;
};

} // namespace veltrane
