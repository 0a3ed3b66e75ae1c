#pragma once
// A tiny package writer for tests: the header, the resources, then the directory, with every
// field open to damage.
#include <QBuffer>
#include <QColor>
#include <QImage>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace packagetest {

using Bytes = std::vector<std::uint8_t>;

inline void putU16(Bytes& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

inline void putU32(Bytes& out, std::uint32_t value)
{
    putU16(out, value & 0xFFFF);
    putU16(out, value >> 16);
}

// The 56-byte name field: the name and NULs; a name of 56 or more characters fills it without a NUL.
inline Bytes nameField(const std::string& name)
{
    Bytes field(56, 0);
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 56), field.begin());
    return field;
}

inline Bytes entryBytes(const Bytes& field, std::int32_t offset, std::int32_t size)
{
    Bytes out = field;
    putU32(out, static_cast<std::uint32_t>(offset));
    putU32(out, static_cast<std::uint32_t>(size));
    return out;
}

class PakWriter {
public:
    PakWriter& magic(const std::string& fourBytes)
    {
        m_magic = fourBytes;
        return *this;
    }

    // Stores the resource after the header and lists it in the directory.
    PakWriter& add(const std::string& name, const Bytes& resource)
    {
        return entry(nameField(name), store(resource), static_cast<std::int32_t>(resource.size()));
    }

    // Stores bytes without listing them; returns their file offset.
    std::int32_t store(const Bytes& resource)
    {
        const auto offset = static_cast<std::int32_t>(12 + m_blobs.size());
        m_blobs.insert(m_blobs.end(), resource.begin(), resource.end());
        return offset;
    }

    PakWriter& entry(const Bytes& field, std::int32_t offset, std::int32_t size)
    {
        const Bytes bytes = entryBytes(field, offset, size);
        m_directory.insert(m_directory.end(), bytes.begin(), bytes.end());
        return *this;
    }

    // Bytes right after the listed entries (part of the directory or not, as DirectoryLength says).
    PakWriter& afterDirectory(const Bytes& bytes)
    {
        m_after.insert(m_after.end(), bytes.begin(), bytes.end());
        return *this;
    }

    PakWriter& directoryLength(std::int32_t length)
    {
        m_directoryLength = length;
        return *this;
    }

    PakWriter& directoryOffset(std::int32_t offset)
    {
        m_directoryOffset = offset;
        return *this;
    }

    std::int32_t directoryStart() const { return static_cast<std::int32_t>(12 + m_blobs.size()); }

    Bytes bytes() const
    {
        Bytes out(m_magic.begin(), m_magic.end());
        putU32(out, static_cast<std::uint32_t>(m_directoryOffset.value_or(directoryStart())));
        putU32(out,
               static_cast<std::uint32_t>(m_directoryLength.value_or(static_cast<std::int32_t>(m_directory.size()))));
        out.insert(out.end(), m_blobs.begin(), m_blobs.end());
        out.insert(out.end(), m_directory.begin(), m_directory.end());
        out.insert(out.end(), m_after.begin(), m_after.end());
        return out;
    }

private:
    std::string m_magic = "PACK";
    Bytes m_blobs;
    Bytes m_directory;
    Bytes m_after;
    std::optional<std::int32_t> m_directoryLength;
    std::optional<std::int32_t> m_directoryOffset;
};

// A plain BMP file of one colour, as Qt writes it.
inline Bytes bitmapFile(QColor colour, int width = 16, int height = 16)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return Bytes(data.begin(), data.end());
}

// An ICO file with one 32-bit image (and its AND mask) per size, all of one colour.
inline Bytes iconFile(QColor colour, const std::vector<int>& sizes)
{
    std::vector<Bytes> bodies;
    for (int size : sizes) {
        Bytes body;
        const auto s = static_cast<std::uint32_t>(size);
        const std::uint32_t maskStride = ((s + 31) / 32) * 4;
        putU32(body, 40);
        putU32(body, s);
        putU32(body, 2 * s);
        putU16(body, 1);
        putU16(body, 32);
        putU32(body, 0);
        putU32(body, s * s * 4 + maskStride * s);
        for (int i = 0; i < 4; ++i)
            putU32(body, 0);
        for (std::uint32_t i = 0; i < s * s; ++i) {
            body.push_back(static_cast<std::uint8_t>(colour.blue()));
            body.push_back(static_cast<std::uint8_t>(colour.green()));
            body.push_back(static_cast<std::uint8_t>(colour.red()));
            body.push_back(0xFF);
        }
        body.insert(body.end(), maskStride * s, 0);
        bodies.push_back(body);
    }
    Bytes out;
    putU16(out, 0);
    putU16(out, 1);
    putU16(out, static_cast<std::uint32_t>(sizes.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        out.push_back(static_cast<std::uint8_t>(sizes[i]));
        out.push_back(static_cast<std::uint8_t>(sizes[i]));
        out.push_back(0);
        out.push_back(0);
        putU16(out, 1);
        putU16(out, 32);
        putU32(out, static_cast<std::uint32_t>(bodies[i].size()));
        putU32(out, offset);
        offset += static_cast<std::uint32_t>(bodies[i].size());
    }
    for (const Bytes& body : bodies)
        out.insert(out.end(), body.begin(), body.end());
    return out;
}

} // namespace packagetest
