/*
 * Holds the tables of image formats and message texts, resets the records of a medium, and carries
 * an image from its path to those records. LoadImageFile takes a resolved name, opens the host
 * file or archive member and passes the stream to LoadMedia, which picks a loader by MediaType and
 * then by Format, so both must be set before it runs. The loaders share a LoadContext with the
 * records, the stream and the progress, and the helpers in detail read fields through it or end
 * the load with a report. After a failed load, KeepWholeRecords can trim the records to those read
 * whole. The rest answers questions about records already loaded.
 */
#include "zxMedia.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <new>
#include <system_error>
#include <vector>

#include "Archive.h"
#include "HostPath.h"
#include "ImageSource.h"
#include "LoadContext.h"
#include "MediaInternal.h"
#include "ZxFormats.h"

namespace zxMedia {

using namespace detail;

// Clearing a vector keeps its capacity, so each vector is also asked to shrink: a long tape should
// not go on holding its memory after it is closed. TzxBlockTexts does both in its own clear().
void MediaState::reset()
{
    MediaInfo = TVMediaInfo{};
    FileInfo = TFileInfo{};
    DiskCatalogue.clear();
    DiskCatalogue.shrink_to_fit();
    TapeBlocks.clear();
    TapeBlocks.shrink_to_fit();
    TzxBlockTexts.clear();
    Plus3Files.clear();
    Plus3Files.shrink_to_fit();
    Member = TArchiveMember{};
}

// The order counts: the dialog filter lists the formats in it, and ResolveImageName takes the
// extension of the first entry for a path that has none, so FDI has to stay first. Each mask here
// must be a single pattern without "?", because its extension is compared as plain text.
const std::array<FormatDescriptor, 4> Formats{{
    {MediaFormat::Fdi, "FDI", FdiDescription, "*.fdi", mtDisk},
    {MediaFormat::Trd, "TRD", TrdDescription, "*.trd", mtDisk},
    {MediaFormat::Tap, "TAP", TapDescription, "*.tap", mtTape},
    {MediaFormat::Spc, "SPC", SpcDescription, "*.spc", mtTape},
}};

// The Hobeta mask covers any one character after "$" or "!", such as ".$b" or ".!c". Masks are
// written in lower case because the extension is lower-cased before it is compared.
const std::array<FormatDescriptor, 6> MoreFormats{{
    {MediaFormat::Scl, "SCL", SclDescription, "*.scl", mtDisk},
    {MediaFormat::Tzx, "TZX", TzxDescription, "*.tzx", mtTape},
    {MediaFormat::Td0, "TD0", Td0Description, "*.td0", mtDisk},
    {MediaFormat::Imd, "IMD", ImdDescription, "*.imd", mtDisk},
    {MediaFormat::Dsk, "DSK", DskDescription, "*.dsk", mtDisk},
    {MediaFormat::Hobeta, "HOB", HobetaDescription, "*.$?;*.!?", mtDisk},
}};

// The reference points to static storage, so it may be kept. An unlisted format gives the empty
// descriptor, whose kind 0 is neither tape nor disk and makes LoadMedia give up without a loader.
const FormatDescriptor& Descriptor(MediaFormat format)
{
    static constexpr FormatDescriptor none{MediaFormat::None, "", "", "", 0};
    for (const FormatDescriptor& descriptor : Formats) {
        if (descriptor.format == format)
            return descriptor;
    }
    for (const FormatDescriptor& descriptor : MoreFormats) {
        if (descriptor.format == format)
            return descriptor;
    }
    return none;
}

// All three fields come from one descriptor, so they cannot disagree. LoadMedia and LoadDiskImage
// choose the loader by them, which is why this comes before the load.
void SetMediaFormat(TVMediaInfo& info, MediaFormat format)
{
    const FormatDescriptor& descriptor = Descriptor(format);
    info.Format = format;
    info.MediaType = descriptor.mediaKind;
    info.FormatName = descriptor.description;
    // A container's loader finds out whether its disk is a +3 disk; every other disk is TR-DOS.
    info.FileSystem = DiskSystem::TrDos;
}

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

namespace {

// The extension is the mask without its leading "*".
std::string_view extensionOf(const FormatDescriptor& format) { return std::string_view(format.mask).substr(1); }

// Whether the extension matches one of the mask's patterns ("*.$?;*.!?"), "?" any one character.
bool extensionMatches(std::string_view ext, std::string_view mask)
{
    // Takes one pattern off the front of the mask in each round. For ".$b" and "*.$?;*.!?" the
    // first pattern loses its star and becomes ".$?": the lengths are equal, "." and "$" agree and
    // "?" accepts the "b".
    while (!mask.empty()) {
        // Without a ";" find gives npos, and the minimum turns that into the length of what is
        // left, so the last pattern needs no case of its own.
        const std::size_t end = std::min(mask.find(';'), mask.size());
        std::string_view pattern = mask.substr(0, end);
        // The separator goes with its pattern, but after the last one there is none to remove, and
        // taking one character more would run past the end of the view.
        mask.remove_prefix(end < mask.size() ? end + 1 : end);
        if (pattern.empty() || pattern.front() != '*')
            continue;
        pattern.remove_prefix(1);
        // "?" stands for exactly one character, so the lengths must be equal: ".$" and ".$bc" do
        // not match ".$?". It also keeps the indexing below within both views.
        if (pattern.size() != ext.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < ext.size() && same; ++i)
            same = pattern[i] == '?' || pattern[i] == ext[i];
        if (same)
            return true;
    }
    return false;
}

// Whether a message is an error or a warning is not kept here: the caller decides it by going
// through stop or warn.
constexpr veltrane::MessageCause kCauses[] = {
    {msgInvalidFilesFormat, "Invalid file's format"},
    {msgFileNotFound, "File ", veltrane::Embed::Quoted, " not found"},
    {msgInvalidFileFormat, "Invalid file format"},
    {msgInvalidSpt, "Invalid SPT value.\rTRD format supports only standard TR-DOS diskettes"},
    {msgUnrecognizedDiskType, "Unrecognized TR-DOS diskette type"},
    {msgSizeNotForDiskType, "Image file size not correspond to the TR-DOS disk type"},
    {msgBadBlock, "Diskette maintain bad block: ", veltrane::Embed::Text},
    {msgFileAmountDiffers, "Declared file amount and total are not equal"},
    {msgFdiModification, "Probably unsupported FDI format modification"},
    {msgNonTypicalCylinders, "Non-typical disk: maintain ", veltrane::Embed::Text, " cylinders"},
    {msgBadHeadCount, "Critical event: FDI header reports about", veltrane::Embed::Text, " disk sides"},
    {msgIncorrectTrack, "Incorrect track number"},
    {msgIncorrectSector, "Incorrect sector number"},
    {msgIncorrectOffset, "Incorrect data offset in sector"},
    {msgCorruptedTape, "Corrupted tape image file"},
    {msgNonstandardFdi, "This program not supports nonstandard diskettes for FDI yet"},
    {msgOutOfMemory, "Out of memory during image loading"},
    {msgFdiCommentCut, "FDI comment is cut to its first ", veltrane::Embed::Text, " bytes"},
    {msgTapeTooLong, "Tape is too long to list whole: only ", veltrane::Embed::Text, " are listed"},

    {msgSclBadSignature, "Invalid SCL archive: it does not begin with SINCLAIR"},
    {msgSclHeaderCut, "SCL archive header is cut short"},
    {msgSclCountPastEnd, "SCL archive declares ", veltrane::Embed::Text, " files: their headers run past its end"},
    {msgSclSectorsPastEnd, "SCL archive is cut short: the files' sectors run past its end"},
    {msgSclWrongSum, "SCL archive checksum is wrong: ", veltrane::Embed::Text},
    {msgSclNoSum, "SCL archive has no checksum after its files"},
    {msgSclTooManyFiles, "SCL archive holds ", veltrane::Embed::Text,
     " files, more than a TR-DOS disk: the first 128 are listed"},
    {msgSclPastLastTrack, "SCL files take more sectors than a TR-DOS disk holds"},

    {msgTzxBadSignature, "Invalid TZX tape: it does not begin with ZXTape!"},
    {msgTzxHeaderCut, "TZX header is cut short"},
    {msgTzxBlockPastEnd, "TZX block runs past the end of the file: ", veltrane::Embed::Text},
    {msgTzxUnknownBlock, "Unknown TZX block without a length: ", veltrane::Embed::Text},

    {msgContainerUnknown, "Not a disk container that is read here: ", veltrane::Embed::Text},
    {msgContainerTooLarge, "Disk container is larger than any disk: ", veltrane::Embed::Text},
    {msgContainerBadHeader, "Disk container header out of bounds: ", veltrane::Embed::Text},
    {msgContainerNoTracks, "Disk container is cut short before its first track"},
    {msgContainerUnreadable, "Disk container could not be read: ", veltrane::Embed::Text},
    {msgContainerGeometry, "Disk container geometry out of bounds: ", veltrane::Embed::Text},
    {msgContainerNoSystem, "Disk container holds neither a TR-DOS nor a +3 disk: ", veltrane::Embed::Text},
    {msgContainerSectorLost, "Sector missing or bad in the disk container: ", veltrane::Embed::Text},
    {msgContainerDamage, "Disk container dump is incomplete: ", veltrane::Embed::Text},
    {msgTeleDiskCrc, "TeleDisk CRC is wrong: ", veltrane::Embed::Text},

    {msgPlus3BadSpec, "+3 format record out of bounds: ", veltrane::Embed::Text},
    {msgPlus3PastDisk, "+3 directory points past the disk: ", veltrane::Embed::Text},
    {msgPlus3HeaderSum, "PLUS3DOS header checksum is wrong: ", veltrane::Embed::Text},
    {msgPlus3TooManyFiles, "+3 disk holds ", veltrane::Embed::Text, " files: the first 128 are listed"},

    {msgHobetaCut, "Hobeta file is shorter than its 17-byte header"},
    {msgHobetaWrongSum, "Hobeta header checksum is wrong: ", veltrane::Embed::Text},
    {msgHobetaSectorsPastEnd, "Hobeta header declares ", veltrane::Embed::Text,
     " sectors: they run past the end of the file"},

    {msgContainersNotInThisBuild, "Disk containers are not read by this build"},
};

// The name expanded against the current folder, as the host file is opened and kept in FileInfo.
std::string absolutePath(const std::string& path)
{
    // With an error code the call reports failure instead of throwing, and the path is then used
    // as it was given.
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    if (error)
        return path;
    // Folds "." and ".." by the text alone, without looking at the disk, and uses the separators
    // of the platform.
    return full.lexically_normal().make_preferred().string();
}

} // namespace

// Expects the extension with its dot and in lower case, as LowerExtension supplies it to
// ResolveImageName. The pointer leads into the static tables, so an ImageName can hold it without
// owning it.
const FormatDescriptor* FormatForExtension(std::string_view ext)
{
    for (const FormatDescriptor& format : Formats) {
        if (ext == extensionOf(format))
            return &format;
    }
    for (const FormatDescriptor& format : MoreFormats) {
        if (extensionMatches(ext, format.mask))
            return &format;
    }
    return nullptr;
}

// "game" becomes "game.fdi" with the FDI format, while "game.trd" keeps its path. The result is
// only a name: nothing is opened here.
ImageName ResolveImageName(std::string_view path)
{
    ImageName image;
    image.path = std::string(path);
    std::string extension = veltrane::LowerExtension(path);
    if (extension.empty()) {
        extension = std::string(extensionOf(Formats[0]));
        image.path += extension;
    }
    image.format = FormatForExtension(extension);
    // Archives are considered only when no format claims the extension. A path without an
    // extension does not come here, since it has just been given that of FDI.
    if (image.format == nullptr && Archive::ArchiveNameOf(path).kind != Archive::Kind::None) {
        image.path = std::string(path);
        image.archive = true;
    }
    return image;
}

// The format stays nullptr, which LoadImageFile accepts because it looks at the archive flag
// first.
ImageName ArchiveMemberName(std::string_view path, std::string_view member, std::int64_t memberIndex)
{
    ImageName image;
    image.path = std::string(path);
    image.archive = true;
    image.member = std::string(member);
    image.memberIndex = memberIndex;
    return image;
}

// The progress is cleared before anything can return, so a caller that reuses the object does not
// see the figures of an earlier load after an early failure.
LoadResult LoadImageFile(const ImageName& image, MediaState& media, const std::function<void()>& beforeOpen,
                         LoadProgress* progress)
{
    if (progress)
        *progress = LoadProgress{};
    // This must come before the test for a missing format, as an archive's name has none and would
    // be turned away as unsupported. beforeOpen is handed on instead of being run here.
    if (image.archive) {
        FileStreaming::FileStreamRef stream;
        if (!OpenArchiveImage(image, absolutePath(image.path), media, beforeOpen, stream))
            return LoadResult::OpenFailed;
        return LoadMedia(media, stream, progress) ? LoadResult::Loaded : LoadResult::LoadFailed;
    }
    // Returns before the records are touched and before beforeOpen runs, so the medium held so far
    // stays as it was.
    if (image.format == nullptr)
        return LoadResult::UnsupportedFormat;
    // The format is set before the open, so after OpenFailed MediaInfo already names the new
    // format while FileInfo still describes the earlier file.
    SetMediaFormat(media.MediaInfo, image.format->format);
    if (beforeOpen)
        beforeOpen();
    FileStreaming::FileStreamRef stream;
    if (!OpenMediaFile(absolutePath(image.path), media, stream))
        return LoadResult::OpenFailed;
    return LoadMedia(media, stream, progress) ? LoadResult::Loaded : LoadResult::LoadFailed;
}

LoadResult LoadImageFile(std::string_view path, MediaState& media, const std::function<void()>& beforeOpen,
                         LoadProgress* progress)
{
    return LoadImageFile(ResolveImageName(path), media, beforeOpen, progress);
}

// Every count is taken again from the records that remain, because the loader may have stopped
// before it set them.
void KeepWholeRecords(MediaState& media, const LoadProgress& progress)
{
    TVMediaInfo& info = media.MediaInfo;
    if (info.MediaType == mtTape) {
        // The minimum lets resize only cut: a larger recordsWhole would otherwise append empty
        // blocks that were never on the tape.
        media.TapeBlocks.resize(std::min(progress.recordsWhole, media.TapeBlocks.size()));
        info.TapeBlockCount = static_cast<std::int32_t>(media.TapeBlocks.size());
        info.TapeFileCount = CountTapeFiles(media.TapeBlocks, media.TapeBlocks.size());
    } else if (info.MediaType == mtDisk) {
        media.DiskCatalogue.resize(std::min(progress.recordsWhole, media.DiskCatalogue.size()));
        info.FilesScanned = static_cast<std::uint8_t>(media.DiskCatalogue.size());
        // Plus3Files runs parallel to the catalogue and is cut to the same length. On a TR-DOS
        // disk it is empty and the test leaves it so.
        if (media.Plus3Files.size() > media.DiskCatalogue.size())
            media.Plus3Files.resize(media.DiskCatalogue.size());
        std::uint8_t erased = 0;
        for (std::size_t i = 0; i < media.DiskCatalogue.size(); ++i)
            erased = static_cast<std::uint8_t>(erased + (IsErasedFile(media, i) ? 1 : 0));
        info.ErasedScanned = erased;
        // Comes after the cut, so that a boot file among the dropped entries does not count.
        DetectAutoboot(media);
    }
}

// The header declares this object extern, and that declaration gives it external linkage; a
// constexpr object without one would be private to this source file.
constexpr veltrane::UnitReporter Reporter{UnitName, true, kCauses};

// The two file systems mark erasure in different places: a +3 disk in the user number of the
// parallel record, TR-DOS in the first byte of the name. An index out of range counts as not
// erased.
bool IsErasedFile(const MediaState& media, std::size_t index)
{
    if (index >= media.DiskCatalogue.size())
        return false;
    if (media.MediaInfo.FileSystem == DiskSystem::Plus3)
        return index < media.Plus3Files.size() && media.Plus3Files[index].User == kPlus3ErasedUser;
    const std::string& name = media.DiskCatalogue[index].Name;
    return !name.empty() && static_cast<std::uint8_t>(name[0]) == zx::kErasedMark;
}

// With 3 records and LastRecordBytes 10 the size is 2 * 128 + 10 = 266 bytes; with LastRecordBytes
// 0 the last record counts whole, which gives 384. The test for Records above 0 keeps the unsigned
// subtraction from wrapping round on an empty file.
std::uint32_t Plus3CpmSize(const TPlus3_File& file)
{
    if (file.LastRecordBytes != 0 && file.Records > 0)
        return (file.Records - 1) * kPlus3RecordSize + file.LastRecordBytes;
    return file.Records * kPlus3RecordSize;
}

std::uint32_t Plus3FileSize(const TPlus3_File& file) { return file.HasHeader ? file.DataLength : Plus3CpmSize(file); }

void ReportUnitError(std::uint16_t id, std::string_view callerText, veltrane::DialogType type)
{
    veltrane::reportUnitError(Reporter, id, callerText, type);
}

// Blocks must be added in ascending order, because position() searches them by halves. Adding "ab"
// and then "cde" leaves "abcde" in the buffer and the ends 2 and 5.
void TTzx_BlockTexts::add(std::int32_t block, std::string_view text)
{
    m_bytes.append(text);
    m_blocks.push_back(block);
    m_ends.push_back(static_cast<std::uint32_t>(m_bytes.size()));
}

// A text starts where the one before it ends: with the ends 2 and 5, text 1 starts at 2 and is 3
// bytes long. k must be below size(), as it is not checked here. The view points into the shared
// buffer and does not outlast the next add or clear.
std::string_view TTzx_BlockTexts::text(std::size_t k) const
{
    const std::uint32_t start = k == 0 ? 0 : m_ends[k - 1];
    return std::string_view(m_bytes).substr(start, m_ends[k] - start);
}

// lower_bound stops at the first block not below the wanted one, which may be a later block when
// the wanted one has no text, hence the second comparison.
std::size_t TTzx_BlockTexts::position(std::size_t block) const
{
    const auto found =
        std::lower_bound(m_blocks.begin(), m_blocks.end(), block,
                         [](std::int32_t b, std::size_t wanted) { return static_cast<std::size_t>(b) < wanted; });
    if (found == m_blocks.end() || static_cast<std::size_t>(*found) != block)
        return m_blocks.size();
    return static_cast<std::size_t>(found - m_blocks.begin());
}

std::string_view TTzx_BlockTexts::find(std::size_t block) const
{
    const std::size_t k = position(block);
    return k < m_blocks.size() ? text(k) : std::string_view();
}

// Counts capacities and not sizes, so room that is reserved but not filled is included.
std::size_t TTzx_BlockTexts::heldBytes() const
{
    return m_blocks.capacity() * sizeof(std::int32_t) + m_ends.capacity() * sizeof(std::uint32_t) + m_bytes.capacity();
}

// Swapping with an empty temporary frees the buffers at the end of each statement, where clear()
// alone would keep their capacity.
void TTzx_BlockTexts::clear()
{
    std::vector<std::int32_t>().swap(m_blocks);
    std::vector<std::uint32_t>().swap(m_ends);
    std::string().swap(m_bytes);
}

namespace detail {

// Always returns false, so that a loader can report, release the stream and fail in one return
// statement. The stream must not be read after it.
bool stop(LoadContext& load, std::uint16_t id, std::string_view callerText)
{
    ReportUnitError(id, callerText, veltrane::DialogType::Error);
    FileStreaming::ReleaseFileStream(load.stream);
    return false;
}

// Leaves MediaType, Format, FormatName and FileSystem alone, as they say which medium is being
// read, and does not touch the sector size or the sectors per track either.
void clearSystemSectorFields(TVMediaInfo& info)
{
    info.DiskName.clear();
    info.DiskType = 0;
    info.FilesTotal = 0;
    info.FilesErased = 0;
    info.FirstFreeSector = 0;
    info.FirstFreeTrack = 0;
    info.FreeSectors = 0;
    info.DcuSectors = 0;
    info.TrackCount = 0;
    info.WriteProtected = 0;
    info.FormattedBy.clear();
    info.Comment.clear();
    info.FilesScanned = 0;
    info.ErasedScanned = 0;
    info.Autoboot = 0;
}

// The capped flag tells a caller that the walk ended at a limit and not at damage. It is set in
// the progress of the load, which LoadMedia copies out on failure too.
bool stopTapeTooLong(LoadContext& load, std::string_view listed)
{
    load.progress.capped = true;
    return stop(load, msgTapeTooLong, listed);
}

// Worded to fit into the middle of msgTapeTooLong, which then reads "only its first 4194304 blocks
// are listed".
std::string firstBlocksListed() { return "its first " + std::to_string(kMaxTapeBlocks) + " blocks"; }

// Unlike stop, it leaves the stream open, so the loader can read on.
void warn(std::uint16_t id, std::string_view callerText)
{
    ReportUnitError(id, callerText, veltrane::DialogType::Warning);
}

// Track 1 and sector 9 give "Trk: 001, Sec: 009". The precision sets a minimum of three digits and
// larger numbers are not cut; two ten-digit numbers still fit in the buffer.
std::string SectorText(unsigned track, unsigned sector)
{
    char text[48];
    std::snprintf(text, sizeof text, "Trk: %.3u, Sec: %.3u", track, sector);
    return text;
}

// Reads into a local first, so that a failed read leaves the field with its old value. The two
// overloads below keep the same rule.
bool readField(LoadContext& load, std::uint8_t& field)
{
    std::uint8_t value = 0;
    if (!FileStreaming::ReadStreamByte(load.stream, value))
        return false;
    field = value;
    return true;
}

bool readField(LoadContext& load, std::uint16_t& field)
{
    std::uint16_t value = 0;
    if (!FileStreaming::ReadStreamWord(load.stream, value))
        return false;
    field = value;
    return true;
}

bool readName(LoadContext& load, std::string& field, int length)
{
    std::string value;
    if (!FileStreaming::ReadFixedString(load.stream, value, length))
        return false;
    field = std::move(value);
    return true;
}

// Compares only as many bytes as the file has, which tells a truncated file from a foreign one.
// With the signature "SINCLAIR" and a headerSize of 9, a file of just "SINC" passes the comparison
// and stops with headerCut, while "ABCD" stops with badSignature. FileSize must be filled in
// beforehand, and headerSize must be at least the signature's length, or a file with half a
// signature would pass.
bool readSignature(LoadContext& load, std::string_view signature, std::int64_t headerSize, std::uint16_t badSignature,
                   std::uint16_t headerCut)
{
    const std::int64_t size = load.media.FileInfo.FileSize;
    const auto count = static_cast<int>(std::min<std::int64_t>(size, signature.size()));
    std::string bytes;
    if (!FileStreaming::ReadFixedString(load.stream, bytes, count))
        return false;
    if (bytes != signature.substr(0, static_cast<std::size_t>(count)))
        return stop(load, badSignature);
    if (size < headerSize)
        return stop(load, headerCut);
    return true;
}

} // namespace detail

// Works on a local TFileInfo and moves it in only after the open succeeds, so a failure leaves the
// medium's facts as they were. Member is reset because this image is a file of its own, and the
// name of an earlier archive member must not stay with it.
bool OpenMediaFile(const std::string& fullPath, MediaState& media, FileStreaming::FileStreamRef& stream)
{
    TFileInfo info;
    FileStreaming::TFileInformation information;
    if (!OpenHostFile(fullPath, info, information, stream))
        return false;
    media.FileInfo = std::move(info);
    media.Member = TArchiveMember{};
    return true;
}

// The loaders release the stream themselves; the ways out that run no loader, or leave one by an
// exception, release it here.
bool LoadMedia(LoadContext& load)
{
    try {
        switch (load.media.MediaInfo.MediaType) {
        case mtTape:
            return LoadTapeImage(load);
        case mtDisk:
            return LoadDiskImage(load);
        default:
            // No loader runs, so none would release the stream that OpenMediaFile left open.
            FileStreaming::ReleaseFileStream(load.stream);
            return false;
        }
    } catch (const std::bad_alloc&) {
        // A medium whose records do not fit in memory, such as a tape of a billion empty blocks.
        // What was read of it goes first, so that the report and whatever follows have room,
        // and nothing of it is whole: it was not damaged, it cannot be held.
        if (load.media.MediaInfo.MediaType == mtTape) {
            std::vector<TTape_BlockDescriptor>().swap(load.media.TapeBlocks);
            load.media.TzxBlockTexts.clear();
        }
        // With recordsWhole back at 0, KeepWholeRecords would keep nothing, and tapeDamage at -1
        // points to no damaged block.
        load.progress = LoadProgress{};
        return stop(load, msgOutOfMemory);
    }
}

// The progress is copied out whether or not the load succeeded, since it is after a failure that a
// caller needs it.
bool LoadMedia(MediaState& media, FileStreaming::FileStreamRef& stream, LoadProgress* progress)
{
    LoadContext load(media, stream);
    const bool loaded = LoadMedia(load);
    if (progress)
        *progress = load.progress;
    return loaded;
}

// The three container formats share one loader. The default case is not reached when
// SetMediaFormat chose the kind and the format together; it covers a MediaInfo filled in by hand,
// and releases the stream because no loader will.
bool LoadDiskImage(LoadContext& load)
{
    switch (load.media.MediaInfo.Format) {
    case MediaFormat::Fdi:
        return LoadFdiImage(load);
    case MediaFormat::Trd:
        return LoadTrdImage(load);
    case MediaFormat::Scl:
        return LoadSclImage(load);
    case MediaFormat::Td0:
    case MediaFormat::Imd:
    case MediaFormat::Dsk:
        return LoadContainerImage(load);
    case MediaFormat::Hobeta:
        return LoadHobetaImage(load);
    default:
        FileStreaming::ReleaseFileStream(load.stream);
        return false;
    }
}

} // namespace zxMedia
