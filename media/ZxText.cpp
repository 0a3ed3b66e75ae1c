// ZX Spectrum bytes as Windows-1252 display text: every byte stays visible, no control byte reaches a screen.
#include <string>

#include "ZxCharset.h"
#include "ZxFormats.h"
#include "zxMedia.h"

namespace zx {

char32_t SpectrumCharacter(std::uint8_t b)
{
    // Bit 0 of a block graphic is the top right quadrant, bit 1 the top left, bit 2 the bottom
    // right and bit 3 the bottom left.
    static constexpr char32_t kBlockGraphics[16] = {
        0x00A0, 0x259D, 0x2598, 0x2580, 0x2597, 0x2590, 0x259A, 0x259C,
        0x2596, 0x259E, 0x258C, 0x259B, 0x2584, 0x259F, 0x2599, 0x2588,
    };
    constexpr char32_t kCircledA = 0x24B6;
    if (IsAsciiCharacter(b))
        return b;
    if (b == kPoundCode)
        return 0x00A3;
    if (b == kCopyrightCode)
        return 0x00A9;
    if (b >= kFirstBlockGraphic && b < kFirstUdg)
        return kBlockGraphics[b - kFirstBlockGraphic];
    if (b >= kFirstUdg && b <= kLastUdg)
        return kCircledA + (b - kFirstUdg);
    return 0;
}

} // namespace zx

namespace zxMedia {

void AppendZxDisplayText(std::string& text, std::string_view bytes, std::uint8_t mediaType)
{
    const bool disk = mediaType == mtDisk;
    std::size_t plain = 0; // the start of a run of bytes that stand for themselves, appended in one piece
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        if (zx::IsAsciiCharacter(b))
            continue;
        text.append(bytes.data() + plain, i - plain);
        plain = i + 1;
        if (b == zx::kErasedMark) {
            // The erased-file mark of a disk name; on a tape the byte means nothing and is dropped.
            if (disk)
                text += zx::kDisplayDagger;
        } else if (const char shown = zx::DisplayCharacter(b)) {
            text += shown;
        } else {
            text += zx::kDisplayBullet;
            text += '(';
            if (b >= 100)
                text += static_cast<char>('0' + b / 100);
            if (b >= 10)
                text += static_cast<char>('0' + b / 10 % 10);
            text += static_cast<char>('0' + b % 10);
            text += ')';
        }
    }
    text.append(bytes.data() + plain, bytes.size() - plain);
}

std::string ZxToDisplayText(std::string_view bytes, std::uint8_t mediaType)
{
    std::string text;
    text.reserve(bytes.size());
    AppendZxDisplayText(text, bytes, mediaType);
    return text;
}

} // namespace zxMedia
