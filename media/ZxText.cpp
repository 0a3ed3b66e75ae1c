// ZX Spectrum bytes as Windows-1252 display text: every byte stays visible, no control byte reaches a screen.
#include <string>

#include "zxMedia.h"

namespace zxMedia {

namespace {

constexpr char kBullet = '\x95';
constexpr char kDagger = '\x86';
constexpr char kSection = '\xA7';   // the ZX pound sign's place at 96
constexpr char kCopyright = '\xA9'; // the ZX copyright sign at 127

constexpr unsigned char kErasedMark = 1;
constexpr unsigned char kZxPound = 96;
constexpr unsigned char kZxCopyright = 127;

} // namespace

void AppendZxDisplayText(std::string& text, std::string_view bytes, std::uint8_t mediaType)
{
    const bool disk = mediaType == mtDisk;
    std::size_t plain = 0; // the start of a run of bytes that stand for themselves, appended in one piece
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b >= ' ' && b < kZxCopyright && b != kZxPound)
            continue;
        text.append(bytes.data() + plain, i - plain);
        plain = i + 1;
        if (b == kErasedMark) {
            // The erased-file mark of a disk name; on a tape the byte means nothing and is dropped.
            if (disk)
                text += kDagger;
        } else if (b < ' ' || b > kZxCopyright) {
            text += kBullet;
            text += '(';
            if (b >= 100)
                text += static_cast<char>('0' + b / 100);
            if (b >= 10)
                text += static_cast<char>('0' + b / 10 % 10);
            text += static_cast<char>('0' + b % 10);
            text += ')';
        } else if (b == kZxPound) {
            text += kSection;
        } else {
            text += kCopyright;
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
