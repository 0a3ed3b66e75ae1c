#pragma once
// Display texts are Windows-1252 bytes; screens and JSON want UTF-8.
#include <cstddef>
#include <string>
#include <string_view>

namespace veltrane {

std::string cp1252ToUtf8(std::string_view text);

// The code point of one Windows-1252 byte (U+FFFD for the five bytes the code page leaves out).
char32_t cp1252CodePoint(unsigned char byte);

// One code point (up to U+10FFFF) in UTF-8, written into `bytes`; returns how many it took (1 to 4).
std::size_t encodeUtf8(char32_t codePoint, char (&bytes)[4]);

// Appends one code point (up to U+10FFFF) in UTF-8.
void appendUtf8(std::string& out, char32_t codePoint);

} // namespace veltrane
