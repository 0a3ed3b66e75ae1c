#pragma once
// A read-only view of bytes that the decoders take: a pointer and a length, nothing owned.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace content {

struct ByteSpan {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;

    ByteSpan() = default;
    ByteSpan(const std::uint8_t* bytes, std::size_t count) : data(bytes), size(count) {}
    ByteSpan(const std::vector<std::uint8_t>& bytes) : data(bytes.data()), size(bytes.size()) {}

    std::uint8_t operator[](std::size_t i) const { return data[i]; }
    // The first count bytes (all of them when there are fewer).
    ByteSpan first(std::size_t count) const { return {data, count < size ? count : size}; }
};

} // namespace content
