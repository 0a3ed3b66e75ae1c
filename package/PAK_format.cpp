/*
 * Reads a PACK archive: a 12-byte header leads to a directory of 64-byte entries, each holding a
 * name, an offset and a size. PakOpen has to succeed before PakFindEntry can match anything. The
 * lookup shares one stream with the picture loaders, so it seeks to the directory on each call.
 * ResolveLooseFile leaves that stream alone and looks for a separate file in the package's folder.
 */
#include "PAK_format.h"

#include <algorithm>
#include <cstring>

#include "HostPath.h"
#include "LittleEndian.h"

namespace PAK_format {

namespace {

constexpr std::size_t kNameFieldLength = 56;
// The 56-byte name is followed by two 32-bit fields, at offsets 56 and 60: 56 + 4 + 4 = 64.
constexpr std::int32_t kEntryLength = 64;
constexpr std::int32_t kHeaderLength = 12;

constexpr veltrane::MessageCause kCauses[] = {
    {msgNameTooLong, "Filename ", veltrane::Embed::Quoted, " is too long"},
    {msgPackageNotFound, "File ", veltrane::Embed::Quoted, " not found"},
    {msgInvalidMagic, "Invalid 'PACK' file format"},
    {msgNotInPackage, "File ", veltrane::Embed::Quoted, " not found in package"},
    {msgOutOfMemory, "Out of memory during FileStream reading"},
    {msgNotAssigned, "PAK file must be assigned first"},
};

} // namespace

// The extern declaration in the header gives this constant external linkage; without it a
// constexpr object would be local to this file.
constexpr veltrane::UnitReporter Reporter{UnitName, true, kCauses};

void ReportUnitError(std::uint16_t id, std::string_view callerText, veltrane::DialogType type)
{
    veltrane::reportUnitError(Reporter, id, callerText, type);
}

bool PackageReader::PakOpen(const std::string& path)
{
    // One package at a time: whatever was open before is let go first.
    PakClose();
    if (!FileStreaming::FileExists(path)) {
        ReportUnitError(msgPackageNotFound, veltrane::FileNamePart(path), veltrane::DialogType::Error);
        return false;
    }
    if (!FileStreaming::OpenFileStream(m_stream, path))
        return false;
    std::uint8_t bytes[kHeaderLength];
    if (!FileStreaming::ReadFileStream(m_stream, bytes, kHeaderLength))
        return false; // the stream has gone with the failed read
    if (std::memcmp(bytes, "PACK", 4) != 0) {
        FileStreaming::ReleaseFileStream(m_stream);
        ReportUnitError(msgInvalidMagic, {}, veltrane::DialogType::Error);
        return false;
    }
    // Header and path are stored only once the signature has matched, so a failed open leaves both
    // blank, as PakClose set them.
    std::copy(bytes, bytes + 4, m_header.Magic.begin());
    const veltrane::LittleEndianRecord<kHeaderLength> header(bytes);
    m_header.DirectoryOffset = header.i32<4>();
    m_header.DirectoryLength = header.i32<8>();
    m_path = path;
    return true;
}

bool PackageReader::PakFindEntry(const std::string& name, TPackageEntry& entry)
{
    // This also covers a reader with no package open, whose header is blank, so the stream is not
    // touched.
    if (m_header.DirectoryLength == 0)
        return false;
    if (name.size() > kNameFieldLength) {
        ReportUnitError(msgNameTooLong, name, veltrane::DialogType::Error);
        return false;
    }
    // 64-bit sums: a damaged header must not overflow the walk's bounds.
    std::int64_t p = m_header.DirectoryOffset;
    // With offset 12 and length 128, end is 140: entries are read at 12 and 76, and the walk stops
    // at 140 because 196 is past the end.
    const std::int64_t end = static_cast<std::int64_t>(m_header.DirectoryOffset) + m_header.DirectoryLength;
    if (!FileStreaming::SeekFileStream(m_stream, m_header.DirectoryOffset)) {
        PakClose();
        return false;
    }
    // The end test uses the name field's length, so a trailing remainder of 56 to 63 bytes
    // still counts as one more entry.
    while (p + static_cast<std::int64_t>(kNameFieldLength) <= end) {
        std::uint8_t bytes[kEntryLength];
        if (!FileStreaming::ReadFileStream(m_stream, bytes, kEntryLength)) {
            PakClose();
            return false;
        }
        const auto* field = reinterpret_cast<const char*>(bytes);
        // The NUL must lie within the 56 bytes, so a stored name has at most 55 characters.
        const void* nul = std::memchr(field, 0, kNameFieldLength);
        // A field without a NUL has no name at all, and an empty name matches nothing.
        if (nul && nul != field) {
            const std::string_view stored(field, static_cast<std::size_t>(static_cast<const char*>(nul) - field));
            // The match is exact, including case and slashes, and the first of any duplicates
            // wins. Until then the caller's entry is left unchanged.
            if (stored == name) {
                std::copy(field, field + kNameFieldLength, entry.EntryName.begin());
                const veltrane::LittleEndianRecord<kEntryLength> fields(bytes);
                entry.ResourceOffset = fields.i32<56>();
                entry.ResourceSize = fields.i32<60>();
                return true;
            }
        }
        // The read has already advanced the stream; p only keeps count for the end test.
        p += kEntryLength;
    }
    // A missing name is not reported here and the package stays open; loadPicture raises
    // msgNotInPackage.
    return false;
}

bool PackageReader::ResolveLooseFile(std::string& name) const
{
    std::string relative = name;
#ifdef _WIN32
    std::replace(relative.begin(), relative.end(), '/', '\\');
#endif
    const std::string candidate = veltrane::FolderPrefix(m_path) + relative;
    if (!FileStreaming::FileExists(candidate))
        return false;
    FileStreaming::FileStreamRef loose;
    if (!FileStreaming::OpenFileStream(loose, candidate))
        return false;
    FileStreaming::TFileInformation info;
    if (!FileStreaming::GetStreamFileInformation(loose, info))
        return false;
    FileStreaming::ReleaseFileStream(loose);
    // The name is replaced only after the file has been opened and queried, so on false the caller
    // still has the original for the package lookup.
    name = candidate;
    return true;
}

void PackageReader::PakClose()
{
    FileStreaming::ReleaseFileStream(m_stream);
    // Zeroing the directory length makes later lookups fail at their first test.
    m_header = TPackageHeader{};
    m_path.clear();
}

} // namespace PAK_format
