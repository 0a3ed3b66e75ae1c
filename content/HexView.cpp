/*
 * Formats bytes as dump lines: an offset, two groups of eight hex pairs, then the same bytes
 * through HexColumnCharacter.
 */
#include "HexView.h"

#include "DisplayText.h"
#include "ZxCharset.h"

namespace content {

namespace {

constexpr std::size_t kBytesPerLine = 16;
constexpr char kDigits[] = "0123456789ABCDEF";

} // namespace

// DisplayCharacter's '\0' becomes a dot; other results are converted from code page 1252 to
// Unicode.
char32_t HexColumnCharacter(std::uint8_t byte)
{
    const char shown = zx::DisplayCharacter(byte);
    return shown != '\0' ? veltrane::cp1252CodePoint(static_cast<unsigned char>(shown)) : U'.';
}

std::string HexDump(ByteSpan bytes)
{
    if (bytes.size == 0)
        return {};
    // Sized by the last byte's offset: 0x10000 bytes end at 0xFFFF and keep four digits, one byte
    // more needs five. The cap of 16 keeps the shift below 64 bits.
    int offsetDigits = 4;
    while (offsetDigits < 16 && ((bytes.size - 1) >> (4 * offsetDigits)) != 0)
        ++offsetDigits;

    std::string out;
    // Besides the offset, a line has 69 characters; multi-byte ones may still make the string
    // grow.
    out.reserve((bytes.size / kBytesPerLine + 1) * (offsetDigits + 70));
    for (std::size_t line = 0; line < bytes.size; line += kBytesPerLine) {
        for (int digit = offsetDigits - 1; digit >= 0; --digit)
            out += kDigits[(line >> (4 * digit)) & 0x0F];
        out += ' ';
        for (std::size_t i = 0; i < kBytesPerLine; ++i) {
            out += i == kBytesPerLine / 2 ? "  " : " ";
            if (line + i < bytes.size) {
                out += kDigits[bytes[line + i] >> 4];
                out += kDigits[bytes[line + i] & 0x0F];
            } else {
                out += "  ";
            }
        }
        out += "  ";
        for (std::size_t i = line; i < bytes.size && i < line + kBytesPerLine; ++i)
            veltrane::appendUtf8(out, HexColumnCharacter(bytes[i]));
        out += '\n';
    }
    return out;
}

} // namespace content
