#pragma once
// Small builders for the content tests: BASIC lines in their stored form and byte strings.
#include <cstdint>
#include <string>
#include <vector>

#include "ContentBytes.h"

namespace contenttest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline Bytes& operator+=(Bytes& a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes operator+(Bytes a, const Bytes& b) { return a += b; }

// A stored line: number (big-endian), length (little-endian), body and the closing 0x0D.
inline Bytes basicLine(std::uint16_t number, const std::string& body)
{
    Bytes line{static_cast<std::uint8_t>(number >> 8), static_cast<std::uint8_t>(number & 0xFF)};
    const std::size_t length = body.size() + 1;
    line.push_back(static_cast<std::uint8_t>(length & 0xFF));
    line.push_back(static_cast<std::uint8_t>(length >> 8));
    line += bytesOf(body);
    line.push_back(0x0D);
    return line;
}

inline content::ByteSpan span(const std::string& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

} // namespace contenttest
