#pragma once
// The ZX Spectrum's character set, and the characters that Veltrane's texts show its bytes as.
#include <cstdint>

namespace zx {

// Where the Spectrum's set leaves ASCII: the pound sign where ASCII has the grave accent, and
// the copyright sign where it has DEL. Above them the 16 block graphics, then the user-defined
// graphics A to U, whose last two (0xA3, 0xA4) are the keywords SPECTRUM and PLAY in 128K
// BASIC; the keywords of 48K BASIC follow.
inline constexpr std::uint8_t kPoundCode = 96;
inline constexpr std::uint8_t kCopyrightCode = 127;
inline constexpr std::uint8_t kFirstBlockGraphic = 0x80;
inline constexpr std::uint8_t kFirstUdg = 0x90;
inline constexpr std::uint8_t kLastUdg = 0xA4;

// The printable bytes that mean what they mean in ASCII: 32 to 126 but the pound sign.
constexpr bool IsAsciiCharacter(std::uint8_t b) { return b >= 0x20 && b < kCopyrightCode && b != kPoundCode; }

// What byte b prints as on the Spectrum, in Unicode: ASCII, £ and ©; the block graphics as the
// quadrant blocks (0x80, the empty one, as a no-break space); the user-defined graphics as the
// circled letters Ⓐ to Ⓤ. 0 for the control codes below 32 and the keywords from 0xA5 on.
char32_t SpectrumCharacter(std::uint8_t b);

// The display texts (names, labels and type letters, in the Windows-1252 code page, and the hex
// dump's column) have one character for each byte from 32 to 127: ASCII, § in place of the
// pound sign, and ©. Every other byte has none there: the names show it as a bullet and its
// decimal value, •(13), and the erased mark of a disk name as a dagger.
inline constexpr char kDisplaySection = '\xA7';
inline constexpr char kDisplayCopyright = '\xA9';
inline constexpr char kDisplayBullet = '\x95';
inline constexpr char kDisplayDagger = '\x86';

// Byte b's display character in Windows-1252; 0 for a byte that has none.
constexpr char DisplayCharacter(std::uint8_t b)
{
    if (IsAsciiCharacter(b))
        return static_cast<char>(b);
    if (b == kPoundCode)
        return kDisplaySection;
    return b == kCopyrightCode ? kDisplayCopyright : '\0';
}

} // namespace zx
