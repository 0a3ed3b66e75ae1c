#include "PAK_format.h"

#include <algorithm>
#include <cstring>

#include "HostPath.h"
#include "LittleEndian.h"

namespace PAK_format {

namespace {

constexpr std::size_t kNameFieldLength = 56;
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

struct ReaderState {
    FileStreaming::FileStreamRef stream;
    TPackageHeader header;
    std::string path;
};

ReaderState& reader()
{
    static ReaderState state;
    return state;
}

} // namespace

constexpr veltrane::UnitReporter Reporter{UnitName, true, kCauses};

void ReportUnitError(std::uint16_t id, std::string_view callerText, veltrane::DialogType type)
{
    veltrane::reportUnitError(Reporter, id, callerText, type);
}

bool PakOpen(const std::string& path)
{
    // One package at a time: whatever was open before is let go first.
    PakClose();
    if (!FileStreaming::FileExists(path)) {
        ReportUnitError(msgPackageNotFound, veltrane::FileNamePart(path), veltrane::DialogType::Error);
        return false;
    }
    ReaderState& state = reader();
    if (!FileStreaming::OpenFileStream(state.stream, path))
        return false;
    std::uint8_t bytes[kHeaderLength];
    if (!FileStreaming::ReadFileStream(state.stream, bytes, kHeaderLength))
        return false; // the stream has gone with the failed read
    if (std::memcmp(bytes, "PACK", 4) != 0) {
        FileStreaming::ReleaseFileStream(state.stream);
        ReportUnitError(msgInvalidMagic, {}, veltrane::DialogType::Error);
        return false;
    }
    std::copy(bytes, bytes + 4, state.header.Magic.begin());
    const veltrane::LittleEndianRecord<kHeaderLength> header(bytes);
    state.header.DirectoryOffset = header.i32<4>();
    state.header.DirectoryLength = header.i32<8>();
    state.path = path;
    return true;
}

bool PakFindEntry(const std::string& name, TPackageEntry& entry)
{
    ReaderState& state = reader();
    if (state.header.DirectoryLength == 0)
        return false;
    if (name.size() > kNameFieldLength) {
        ReportUnitError(msgNameTooLong, name, veltrane::DialogType::Error);
        return false;
    }
    // 64-bit sums: a damaged header must not overflow the walk's bounds.
    std::int64_t p = state.header.DirectoryOffset;
    const std::int64_t end = static_cast<std::int64_t>(state.header.DirectoryOffset) + state.header.DirectoryLength;
    if (!FileStreaming::SeekFileStream(state.stream, state.header.DirectoryOffset)) {
        PakClose();
        return false;
    }
    // The end test uses the name field's length, so a trailing remainder of 56 to 63 bytes
    // still counts as one more entry.
    while (p + static_cast<std::int64_t>(kNameFieldLength) <= end) {
        std::uint8_t bytes[kEntryLength];
        if (!FileStreaming::ReadFileStream(state.stream, bytes, kEntryLength)) {
            PakClose();
            return false;
        }
        const auto* field = reinterpret_cast<const char*>(bytes);
        const void* nul = std::memchr(field, 0, kNameFieldLength);
        // A field without a NUL has no name at all, and an empty name matches nothing.
        if (nul && nul != field) {
            const std::string_view stored(field, static_cast<std::size_t>(static_cast<const char*>(nul) - field));
            if (stored == name) {
                std::copy(field, field + kNameFieldLength, entry.EntryName.begin());
                const veltrane::LittleEndianRecord<kEntryLength> fields(bytes);
                entry.ResourceOffset = fields.i32<56>();
                entry.ResourceSize = fields.i32<60>();
                return true;
            }
        }
        p += kEntryLength;
    }
    return false;
}

bool ResolveLooseFile(std::string& name)
{
    std::string relative = name;
#ifdef _WIN32
    std::replace(relative.begin(), relative.end(), '/', '\\');
#endif
    const std::string candidate = veltrane::FolderPrefix(reader().path) + relative;
    if (!FileStreaming::FileExists(candidate))
        return false;
    FileStreaming::FileStreamRef loose;
    if (!FileStreaming::OpenFileStream(loose, candidate))
        return false;
    FileStreaming::TFileInformation info;
    if (!FileStreaming::GetStreamFileInformation(loose, info))
        return false;
    FileStreaming::ReleaseFileStream(loose);
    name = candidate;
    return true;
}

void PakClose()
{
    ReaderState& state = reader();
    FileStreaming::ReleaseFileStream(state.stream);
    state.header = TPackageHeader{};
    state.path.clear();
}

bool PakIsOpen() { return static_cast<bool>(reader().stream); }

const TPackageHeader& PakHeader() { return reader().header; }

const std::string& PakPath() { return reader().path; }

FileStreaming::FileStreamRef& PackageStream() { return reader().stream; }

} // namespace PAK_format
