#pragma once
// Small builders for the content tests: BASIC lines in their stored form and byte strings.
#include <cstdint>
#include <string>
#include <vector>

#include "ContentBytes.h"
#include "ImageBuilders.h"

namespace contenttest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline Bytes& operator+=(Bytes& a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes operator+(Bytes a, const Bytes& b) { return a += b; }

using imagebuilders::basicLine;
using imagebuilders::trDosBasic;

inline content::ByteSpan span(const std::string& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

} // namespace contenttest
