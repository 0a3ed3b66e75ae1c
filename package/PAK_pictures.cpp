#include "PAK_pictures.h"

#include <QBuffer>
#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

#include <algorithm>
#include <vector>

#include "LittleEndian.h"
#include "PAK_format.h"

namespace PAK_format {

namespace {

enum class Outcome {
    Read,    // the whole picture file is in `data`
    Short,   // the stream ends before the length the headers give
    Invalid, // the headers are not those of this kind of picture
    Failed,  // a read failed and has been reported; the stream is gone
};

veltrane::LittleEndianReader littleEndian(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

std::int64_t remainingIn(const FileStreaming::FileStreamRef& stream)
{
    return static_cast<std::int64_t>(FileStreaming::FileStreamSize(stream)) - FileStreaming::FileStreamPosition(stream);
}

// Appends `count` bytes of the stream to `data`. The length is checked first, so that running
// out of data is the picture's fault (no stream report) and only a failing read is reported.
Outcome readMore(FileStreaming::FileStreamRef& stream, QByteArray& data, std::int64_t count)
{
    if (count > remainingIn(stream))
        return Outcome::Short;
    const auto had = data.size();
    data.resize(had + static_cast<qsizetype>(count));
    if (!FileStreaming::ReadFileStream(stream, data.data() + had, static_cast<std::int32_t>(count)))
        return Outcome::Failed;
    return Outcome::Read;
}

// A BMP file is as long as the bfSize of its 14-byte file header says.
Outcome readBitmapFile(FileStreaming::FileStreamRef& stream, QByteArray& data)
{
    constexpr int kFileHeader = 14;
    Outcome outcome = readMore(stream, data, kFileHeader);
    if (outcome != Outcome::Read)
        return outcome;
    if (data[0] != 'B' || data[1] != 'M')
        return Outcome::Invalid;
    const std::int64_t fileSize = littleEndian(data).u32(2);
    if (fileSize < kFileHeader + 12) // not even the smallest info header fits
        return Outcome::Invalid;
    return readMore(stream, data, fileSize - kFileHeader);
}

// An ICO file ends where the last of the images its directory lists ends.
Outcome readIconFile(FileStreaming::FileStreamRef& stream, QByteArray& data)
{
    constexpr int kDirectoryHeader = 6;
    constexpr int kDirectoryEntry = 16;
    Outcome outcome = readMore(stream, data, kDirectoryHeader);
    if (outcome != Outcome::Read)
        return outcome;
    veltrane::LittleEndianReader header = littleEndian(data);
    const std::uint32_t count = header.u16(4);
    if (header.u16(0) != 0 || header.u16(2) != 1 || count == 0)
        return Outcome::Invalid;
    outcome = readMore(stream, data, static_cast<std::int64_t>(count) * kDirectoryEntry);
    if (outcome != Outcome::Read)
        return outcome;
    const std::int64_t directoryEnd = kDirectoryHeader + static_cast<std::int64_t>(count) * kDirectoryEntry;
    std::int64_t end = directoryEnd;
    veltrane::LittleEndianReader directory = littleEndian(data);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = kDirectoryHeader + static_cast<std::size_t>(i) * kDirectoryEntry;
        const std::int64_t imageSize = directory.u32(at + 8);
        const std::int64_t imageOffset = directory.u32(at + 12);
        if (imageSize == 0 || imageOffset < directoryEnd)
            return Outcome::Invalid;
        end = std::max(end, imageOffset + imageSize);
    }
    return readMore(stream, data, end - directoryEnd);
}

bool decodeBitmap(const QByteArray& data, QImage& bitmap)
{
    QImage image;
    if (!image.loadFromData(data, "BMP") || image.isNull())
        return false;
    bitmap = image;
    return true;
}

bool decodeIcon(const QByteArray& data, QIcon& icon)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ICO");
    const int count = reader.imageCount();
    if (count <= 0)
        return false;
    QIcon built;
    for (int i = 0; i < count; ++i) {
        if (!reader.jumpToImage(i))
            return false;
        const QImage image = reader.read();
        if (image.isNull())
            return false;
        built.addPixmap(QPixmap::fromImage(image));
    }
    icon = built;
    return true;
}

struct PictureKind {
    const char* what;
    Outcome (*readFile)(FileStreaming::FileStreamRef&, QByteArray&);
};

constexpr PictureKind kBitmap{"bitmap", &readBitmapFile};
constexpr PictureKind kIcon{"icon", &readIconFile};

[[noreturn]] void throwInvalid(const std::string& name, const PictureKind& kind)
{
    throw PictureDecodeError("Resource '" + name + "' is not a valid " + kind.what);
}

// Finds the picture (loose file first, then the package), reads it whole and hands it to `decode`.
template <typename Picture, typename Decode>
bool loadPicture(PackageReader& reader, const std::string& name, Picture& picture, const PictureKind& kind,
                 Decode decode)
{
    std::string loosePath = name;
    if (reader.ResolveLooseFile(loosePath)) {
        FileStreaming::FileStreamRef loose;
        if (!FileStreaming::OpenFileStream(loose, loosePath))
            return false;
        QByteArray data;
        switch (kind.readFile(loose, data)) {
        case Outcome::Read:
            break;
        case Outcome::Short: // a loose file shorter than its headers fails quietly
        case Outcome::Failed:
            return false;
        case Outcome::Invalid:
            loose.reset();
            throwInvalid(name, kind);
        }
        loose.reset();
        if (!decode(data, picture))
            throwInvalid(name, kind);
        return true;
    }

    TPackageEntry entry;
    if (!reader.PakFindEntry(name, entry)) {
        ReportUnitError(msgNotInPackage, name, veltrane::DialogType::Error);
        return false;
    }
    FileStreaming::FileStreamRef& stream = reader.PackageStream();
    if (!FileStreaming::SeekFileStream(stream, entry.ResourceOffset)) {
        reader.PakClose();
        return false;
    }
    QByteArray data;
    switch (kind.readFile(stream, data)) {
    case Outcome::Read:
        break;
    case Outcome::Short:
        throw PictureDecodeError("Resource '" + name + "' is cut short by the end of the package");
    case Outcome::Invalid:
        throwInvalid(name, kind);
    case Outcome::Failed:
        reader.PakClose();
        return false;
    }
    if (!decode(data, picture))
        throwInvalid(name, kind);
    return true;
}

} // namespace

bool LoadPackageBitmap(PackageReader& reader, const std::string& name, QImage& bitmap)
{
    return loadPicture(reader, name, bitmap, kBitmap, &decodeBitmap);
}

bool LoadPackageIcon(PackageReader& reader, const std::string& name, QIcon& icon)
{
    return loadPicture(reader, name, icon, kIcon, &decodeIcon);
}

} // namespace PAK_format
