#pragma once
// The listing of a ZX Spectrum 48K or 128K BASIC program from its bytes, as UTF-8 text.
//
// Notation of a listing line (what the lister's --help describes):
// - The line number, right-aligned in five columns, then the line as the Spectrum lists it:
//   keywords in capitals with the spaces its ROM prints around them: a space before a keyword
//   unless the last character shown is a space, and one after it; none around RND, INKEY$ and
//   PI, none before the other functions FN to BIN, none around <=, >= and <>, and none after
//   OPEN # and CLOSE #.
// - A number shows as the text typed; the five hidden bytes that follow 0x0E are not shown.
// - Colour and position controls with their parameter bytes, in braces: {INK n}, {PAPER n},
//   {FLASH n}, {BRIGHT n}, {INVERSE n}, {OVER n}, {AT row,column} and {TAB n}, n the column
//   word; a parameter that the line's end cuts off shows as '?'. Any other byte below 32 inside a
//   line shows as {CHR$ n}; the 0x0D that ends a line is not shown.
// - Block graphics as the Unicode quadrant blocks (0x81-0x8F: ▝▘▀▗▐▚▜▖▞▌▛▄▟▙█) and 0x80, the
//   empty one, as a no-break space; the UDGs A-U as the circled letters Ⓐ-Ⓤ; 96 as £ and 127 as
//   ©; the other bytes 32-126 as themselves.
// - 0xA3 and 0xA4 are SPECTRUM and PLAY in 128K mode, except inside a string literal (before
//   any REM of the line), where 128K BASIC keeps the letters of words typed and so the bytes
//   can only be the UDGs T and U; in 48K mode they are always those UDGs.
// The variables area after the program is never listed.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ContentBytes.h"

namespace content {

enum class BasicMode {
    Spectrum128, // 0xA3 and 0xA4 are SPECTRUM and PLAY outside strings
    Spectrum48,  // 0xA3 and 0xA4 are the UDGs T and U
};

enum class BasicStop {
    Complete,          // every line of the program was read
    LineNumberPastEnd, // a line number above 16383, where the Spectrum itself stops listing
    LineCut,           // a line's number, length or body runs past the program's length
    BytesEnded,        // the bytes end before the program's length
};

struct BasicLine {
    std::uint16_t number = 0;
    std::size_t offset = 0; // of the line's number in the program
    std::string text;       // UTF-8, everything after the line number
};

struct BasicListing {
    std::vector<BasicLine> lines; // a line that was cut off holds what could be read of it
    BasicStop stop = BasicStop::Complete;
    std::size_t stopOffset = 0; // where the listing stopped: the program's end, or the start of the line not read whole
    std::size_t programLength = 0; // as declared
    std::optional<std::uint16_t> autoStart;
};

// The lines of the first programLength bytes.
BasicListing ListBasic(ByteSpan bytes, std::size_t programLength, BasicMode mode = BasicMode::Spectrum128);

// A tape program: the data block's payload and its header's parameters. Param2 is the program's
// length (the variables follow it); Param1 is the auto-start line, none when 32768 or more.
BasicListing ListTapeBasic(ByteSpan payload, std::uint16_t param1, std::uint16_t param2,
                           BasicMode mode = BasicMode::Spectrum128);

// A TR-DOS BASIC file: its data and its catalogue values. Length is the program's length; Start
// that of program and variables, after which TR-DOS stores 0x80 0xAA and the auto-start line.
// The mark is looked for at Start, then at Length; without it there is no auto-start line, and a
// line of 32768 or more also means none, as on tape.
BasicListing ListDiskBasic(ByteSpan fileBytes, std::uint16_t start, std::uint16_t length,
                           BasicMode mode = BasicMode::Spectrum128);

// One line's text from the bytes after its length word (the closing 0x0D included).
std::string RenderBasicLine(ByteSpan body, BasicMode mode = BasicMode::Spectrum128);

// Every line as "%5u" + text + "\n".
std::string FormatBasicListing(const BasicListing& listing);

// Why the listing stopped early, as one sentence; empty when it is complete.
std::string DescribeBasicStop(const BasicListing& listing);

} // namespace content
