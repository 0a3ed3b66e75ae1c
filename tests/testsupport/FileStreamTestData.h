#pragma once
// What the file stream's tests share on every system they run on: its report texts written out in
// full, and bytes that tell every offset apart. Header only, so that the Windows build of the tests
// takes it without the rest of this folder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace streamtest {

inline const std::string kOpenFailed = "Unit 'FileStreaming' reports exception. Message ID: #001\r\r"
                                       "Causon: FileStream assign failed.\rHint: probably due to share access "
                                       "limitation.";
inline const std::string kBadOffset =
    "Unit 'FileStreaming' reports exception. Message ID: #002\r\rCauson: Invalid current offset in FileStream.";
inline const std::string kReadFailed =
    "Unit 'FileStreaming' reports exception. Message ID: #004\r\rCauson: FileStream reading error.";
inline const std::string kTooLarge =
    "Unit 'FileStreaming' reports exception. Message ID: #006\r\rCauson: File is too large (2 GiB or more).";

// Bytes that differ from their neighbours, so that a read from the wrong offset shows.
inline std::vector<std::uint8_t> pattern(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 131u) ^ (i >> 8) ^ (i >> 16));
    return bytes;
}

} // namespace streamtest
