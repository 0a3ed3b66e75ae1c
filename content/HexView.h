#pragma once
// A hex dump: offset, 16 bytes in hex, and the same bytes as text, one character each.
#include <cstdint>
#include <string>

#include "ContentBytes.h"

namespace content {

// The text column's character for a byte, by the ZX text rendering of names where that gives one
// character: 32-95 and 97-126 as themselves, 96 as §, 127 as ©. Every byte that it would show
// as a longer •(n) form shows as '.', and so does 1: the dagger marks an erased name's first
// byte, which file contents are not.
char32_t HexColumnCharacter(std::uint8_t byte);

// One line per 16 bytes, each ending in "\n":
//   "0010  41 42 43 44 45 46 47 48  49 4A 4B 4C 4D 4E 4F 50  ABCDEFGHIJKLMNOP"
// The offset has four hex digits, or as many as the last offset needs; the hex of a short last
// line is padded with spaces so that its text stays in the column. UTF-8; empty for no bytes.
std::string HexDump(ByteSpan bytes);

} // namespace content
