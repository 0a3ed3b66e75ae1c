#include "zxMedia.h"

#include <cstdint>
#include <limits>

#include "MediaInternal.h"

namespace zxMedia {

using namespace detail;

void MediaState::reset()
{
    FileStreaming::ReleaseFileStream(MediaStream);
    MediaInfo = TVMediaInfo{};
    FileInfo = TFileInfo{};
    DiskCatalogue.clear();
    DiskCatalogue.shrink_to_fit();
    TapeBlocks.clear();
    TapeBlocks.shrink_to_fit();
    FdiHeader = TFdiHeader{};
    FdiTrackHeader = TFdiTrackHeader{};
    FdiSectorHeader = TFdiSectorHeader{};
}

MediaState& state()
{
    static MediaState instance;
    return instance;
}

const MediaState& media() { return state(); }

const std::array<FormatDescriptor, 4> Formats{{
    {"FDI", FdiDescription, "*.fdi", mtDisk},
    {"TRD", TrdDescription, "*.trd", mtDisk},
    {"TAP", TapDescription, "*.tap", mtTape},
    {"SPC", SpcDescription, "*.spc", mtTape},
}};

std::string OpenDialogFilter()
{
    std::string all;
    for (const FormatDescriptor& format : Formats) {
        if (!all.empty())
            all += ';';
        all += format.mask;
    }
    std::string filter = "Any supported formats|" + all;
    for (const FormatDescriptor& format : Formats) {
        filter += '|';
        filter += format.description;
        filter += '|';
        filter += format.mask;
    }
    filter += "|Any files (*.*)|*.*";
    return filter;
}

std::string FileNamePart(std::string_view path)
{
#ifdef _WIN32
    const std::size_t delimiter = path.find_last_of("/\\:");
#else
    const std::size_t delimiter = path.find_last_of('/');
#endif
    return std::string(delimiter == std::string_view::npos ? path : path.substr(delimiter + 1));
}

std::string LowerExtension(std::string_view path)
{
    const std::string name = FileNamePart(path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return {};
    std::string extension = name.substr(dot);
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

const FormatDescriptor* FormatForExtension(std::string_view ext)
{
    for (const FormatDescriptor& format : Formats) {
        // The extension is the mask without its leading "*".
        if (ext == std::string_view(format.mask).substr(1))
            return &format;
    }
    return nullptr;
}

bool ChooseFormat(std::string& path)
{
    std::string extension = LowerExtension(path);
    const bool appendDefault = extension.empty();
    if (appendDefault)
        extension = std::string_view(Formats[0].mask).substr(1);
    const FormatDescriptor* format = FormatForExtension(extension);
    if (format == nullptr)
        return false;
    if (appendDefault)
        path += extension;
    state().MediaInfo.MediaType = format->mediaKind;
    state().MediaInfo.FormatName = format->description;
    return true;
}

namespace {

bool causeOf(std::uint16_t id, std::string_view callerText, std::string& out)
{
    switch (id) {
    case msgInvalidFilesFormat:
        out = "Invalid file's format";
        return true;
    case msgFileNotFound:
        out = "File " + veltrane::quoted(callerText) + " not found";
        return true;
    case msgInvalidFileFormat:
        out = "Invalid file format";
        return true;
    case msgInvalidSpt:
        out = "Invalid SPT value.\rTRD format supports only standard TR-DOS diskettes";
        return true;
    case msgUnrecognizedDiskType:
        out = "Unrecognized TR-DOS diskette type";
        return true;
    case msgSizeNotForDiskType:
        out = "Image file size not correspond to the TR-DOS disk type";
        return true;
    case msgBadBlock:
        out = "Diskette maintain bad block: ";
        out += callerText;
        return true;
    case msgFileAmountDiffers:
        out = "Declared file amount and total are not equal";
        return true;
    case msgFdiModification:
        out = "Probably unsupported FDI format modification";
        return true;
    case msgNonTypicalCylinders:
        out = "Non-typical disk: maintain ";
        out += callerText;
        out += " cylinders";
        return true;
    case msgBadHeadCount:
        out = "Critical event: FDI header reports about";
        out += callerText;
        out += " disk sides";
        return true;
    case msgIncorrectTrack:
        out = "Incorrect track number";
        return true;
    case msgIncorrectSector:
        out = "Incorrect sector number";
        return true;
    case msgIncorrectOffset:
        out = "Incorrect data offset in sector";
        return true;
    case msgCorruptedTape:
        out = "Corrupted tape image file";
        return true;
    case msgNonstandardFdi:
        out = "This program not supports nonstandard diskettes for FDI yet";
        return true;
    default:
        return false;
    }
}

constexpr veltrane::UnitReporter kReporter{UnitName, true, &causeOf};

} // namespace

void ReportUnitError(std::uint16_t id, std::string_view callerText, veltrane::DialogType type)
{
    veltrane::reportUnitError(kReporter, id, callerText, type);
}

namespace detail {

MediaStreamRelease::~MediaStreamRelease() { FileStreaming::ReleaseFileStream(state().MediaStream); }

bool stop(std::uint16_t id, std::string_view callerText)
{
    ReportUnitError(id, callerText, veltrane::DialogType::Error);
    FileStreaming::ReleaseFileStream(state().MediaStream);
    return false;
}

void warn(std::uint16_t id, std::string_view callerText)
{
    ReportUnitError(id, callerText, veltrane::DialogType::Warning);
}

bool readField(std::uint8_t& field)
{
    std::uint8_t value = 0;
    if (!FileStreaming::ReadStreamByte(state().MediaStream, value))
        return false;
    field = value;
    return true;
}

bool readField(std::uint16_t& field)
{
    std::uint16_t value = 0;
    if (!FileStreaming::ReadStreamWord(state().MediaStream, value))
        return false;
    field = value;
    return true;
}

bool readName(std::string& field, int length)
{
    std::string value;
    if (!FileStreaming::ReadFixedString(state().MediaStream, value, length))
        return false;
    field = std::move(value);
    return true;
}

} // namespace detail

bool OpenMediaFile(const std::string& fullPath)
{
    if (!FileStreaming::FileExists(fullPath)) {
        ReportUnitError(msgFileNotFound, FileNamePart(fullPath), veltrane::DialogType::Error);
        return false;
    }
    MediaState& s = state();
    if (!FileStreaming::OpenFileStream(s.MediaStream, fullPath, FileStreaming::OpenMode::ReadDenyWrite))
        return false;
    FileStreaming::TFileInformation information;
    if (!FileStreaming::GetStreamFileInformation(s.MediaStream, information))
        return false;
    // Positions and FileSize are 32-bit; the stream refuses larger files when it opens them,
    // and a file that grew past that since then is no image we can read either.
    if (information.FileSize > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        FileStreaming::ReleaseFileStream(s.MediaStream);
        FileStreaming::ReportUnitError(6, {}, veltrane::DialogType::Error);
        return false;
    }

    TFileInfo info;
    info.FileName = fullPath;
    info.FileSize = FileStreaming::FileStreamSize(s.MediaStream);
    info.Attributes = information.Attributes;
    info.CreationTime = information.CreationTime;
    info.LastAccessTime = information.LastAccessTime;
    info.LastWriteTime = information.LastWriteTime;
    info.HasCreationTime = information.HasCreationTime;
    s.FileInfo = std::move(info);
    return true;
}

bool LoadMedia()
{
    switch (state().MediaInfo.MediaType) {
    case mtTape:
        return LoadTapeImage();
    case mtDisk:
        return LoadDiskImage();
    default:
        // No loader runs, so none would release the stream that OpenMediaFile left open.
        FileStreaming::ReleaseFileStream(state().MediaStream);
        return false;
    }
}

bool LoadDiskImage()
{
    const std::string& format = state().MediaInfo.FormatName;
    if (format == FdiDescription)
        return LoadFdiImage();
    if (format == TrdDescription)
        return LoadTrdImage();
    FileStreaming::ReleaseFileStream(state().MediaStream);
    return false;
}

} // namespace zxMedia
