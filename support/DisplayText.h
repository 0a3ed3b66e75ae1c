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

// UTF-8 text for a terminal or a message box, with every control byte escaped as GNU ls --escape
// writes it in a name, so that no byte of a file name can start a line of its own or drive the
// terminal: \a \b \t \n \v \f \r, and the other C0 controls, DEL and both bytes of a C1 control
// (U+0080 to U+009F) in octal (\033, \177, \302\233). A byte that is no part of UTF-8 stays as
// it is, but 0x80 to 0x9F, which a terminal of an 8-bit code page takes for a C1 control: those
// are in octal too. Everything else is kept, the backslash included, so that a Windows path
// reads as it was typed.
std::string escapeControls(std::string_view text);

} // namespace veltrane
