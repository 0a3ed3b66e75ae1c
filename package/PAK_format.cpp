#include "PAK_format.h"

#include <algorithm>
#include <cstring>

namespace PAK_format {

namespace {

constexpr std::uint16_t kNameTooLong = 1;
constexpr std::uint16_t kPackageNotFound = 2;
constexpr std::uint16_t kInvalidMagic = 3;

constexpr std::size_t kNameFieldLength = 56;
constexpr std::int32_t kEntryLength = 64;
constexpr std::int32_t kHeaderLength = 12;

bool causeOf(std::uint16_t id, std::string_view callerText, std::string& out)
{
    switch (id) {
    case 1:
        out = "Filename " + veltrane::quoted(callerText) + " is too long";
        return true;
    case 2:
        out = "File " + veltrane::quoted(callerText) + " not found";
        return true;
    case 3:
        out = "Invalid 'PACK' file format";
        return true;
    case 4:
        out = "File " + veltrane::quoted(callerText) + " not found in package";
        return true;
    case 5:
        out = "Out of memory during FileStream reading";
        return true;
    case 6:
        out = "PAK file must be assigned first";
        return true;
    default:
        return false;
    }
}

constexpr veltrane::UnitReporter kReporter{UnitName, true, &causeOf};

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

std::int32_t readInt32(const std::uint8_t* bytes)
{
    const std::uint32_t value = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                                static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    std::int32_t result;
    std::memcpy(&result, &value, sizeof result);
    return result;
}

#ifdef _WIN32
constexpr const char* kSeparators = "\\/:";
#else
constexpr const char* kSeparators = "/";
#endif

} // namespace

void ReportUnitError(std::uint16_t id, std::string_view callerText, veltrane::DialogType type)
{
    veltrane::reportUnitError(kReporter, id, callerText, type);
}

bool PakOpen(const std::string& path)
{
    // One package at a time: whatever was open before is let go first.
    PakClose();
    if (!FileStreaming::FileExists(path)) {
        const std::size_t cut = path.find_last_of(kSeparators);
        ReportUnitError(kPackageNotFound, cut == std::string::npos ? path : path.substr(cut + 1),
                        veltrane::DialogType::Error);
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
        ReportUnitError(kInvalidMagic, {}, veltrane::DialogType::Error);
        return false;
    }
    std::copy(bytes, bytes + 4, state.header.Magic.begin());
    state.header.DirectoryOffset = readInt32(bytes + 4);
    state.header.DirectoryLength = readInt32(bytes + 8);
    state.path = path;
    return true;
}

bool PakFindEntry(const std::string& name, TPackageEntry& entry)
{
    ReaderState& state = reader();
    if (state.header.DirectoryLength == 0)
        return false;
    if (name.size() > kNameFieldLength) {
        ReportUnitError(kNameTooLong, name, veltrane::DialogType::Error);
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
                entry.ResourceOffset = readInt32(bytes + 56);
                entry.ResourceSize = readInt32(bytes + 60);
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
    const std::string& packagePath = reader().path;
    const std::size_t cut = packagePath.find_last_of(kSeparators);
    const std::string candidate =
        (cut == std::string::npos ? std::string() : packagePath.substr(0, cut + 1)) + relative;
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
