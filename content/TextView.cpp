/*
 * Turns the bytes of a text into UTF-8 with uniform line ends, and judges whether bytes look like
 * text. DecodeText makes one pass, picking a rendering for each byte and noting the line ends it
 * meets. IsMostlyText works apart from it, on a sample from the front.
 */
#include "TextView.h"

#include "DisplayText.h"
#include "ZxCharset.h"

namespace content {

namespace {

constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;
constexpr std::uint8_t kTab = 0x09;

} // namespace

TextContent DecodeText(ByteSpan bytes)
{
    TextContent content;
    content.text.reserve(bytes.size);
    bool sawCr = false;
    bool sawLf = false;
    bool sawCrLf = false;
    for (std::size_t i = 0; i < bytes.size; ++i) {
        const std::uint8_t b = bytes[i];
        // Tested before the lone CR, or a pair would give two lines. A CR as the last byte counts
        // as a lone one.
        if (b == kCr && i + 1 < bytes.size && bytes[i + 1] == kLf) {
            sawCrLf = true;
            content.text += '\n';
            ++i;
        } else if (b == kCr || b == kLf) {
            (b == kCr ? sawCr : sawLf) = true;
            content.text += '\n';
        } else if (zx::IsAsciiCharacter(b) || b == kTab) {
            content.text += static_cast<char>(b);
        } else if (b == zx::kPoundCode) {
            veltrane::appendUtf8(content.text, zx::SpectrumCharacter(b));
        } else if (const char shown = zx::DisplayCharacter(b)) {
            veltrane::appendUtf8(content.text, veltrane::cp1252CodePoint(static_cast<unsigned char>(shown)));
        } else {
            veltrane::appendUtf8(content.text,
                                 veltrane::cp1252CodePoint(static_cast<unsigned char>(zx::kDisplayBullet)));
            content.text += "(" + std::to_string(b) + ")";
        }
    }
    const int kinds = int{sawCr} + int{sawLf} + int{sawCrLf};
    if (kinds > 1)
        content.lineEnds = LineEnds::Mixed;
    else if (sawCrLf)
        content.lineEnds = LineEnds::CrLf;
    else if (sawCr)
        content.lineEnds = LineEnds::Cr;
    else if (sawLf)
        content.lineEnds = LineEnds::Lf;
    return content;
}

bool IsMostlyText(ByteSpan bytes)
{
    std::size_t size = bytes.size;
    // Without this, a short text padded with NULs to a sector's end would fail on its padding.
    while (size > 0 && bytes[size - 1] == 0)
        --size;
    const ByteSpan sample = ByteSpan(bytes.data, size).first(kTextSampleLength);
    std::size_t textual = 0;
    for (std::size_t i = 0; i < sample.size; ++i) {
        const std::uint8_t b = sample[i];
        if (b >= 0x20 || b == kCr || b == kLf || b == kTab)
            ++textual;
    }
    // Whole-number form of 9 in 10: a full sample needs 922 textual bytes (9220 >= 9216), while
    // 921 fall short. An empty sample passes as 0 >= 0.
    return textual * 10 >= sample.size * 9;
}

const char* LineEndsName(LineEnds ends)
{
    switch (ends) {
    case LineEnds::None:
        return "none";
    case LineEnds::Cr:
        return "CR";
    case LineEnds::Lf:
        return "LF";
    case LineEnds::CrLf:
        return "CR LF";
    case LineEnds::Mixed:
        return "mixed";
    }
    return "";
}

} // namespace content
