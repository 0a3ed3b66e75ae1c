/*
 * Gets a readable stream for an image, either straight from a host file or by inflating one member
 * of an archive, and later tells whether that source is still the one loaded. Every open goes
 * through OpenHostFile or the stream layer and takes the file's facts from the open handle. For an
 * archive, a member is chosen by name or index, its format is set, and only then is it inflated.
 * The size, times and identity stored in MediaState at load are what ReopenLoadedImage compares,
 * so both sides must keep filling and reading the same fields.
 */
#include "ImageSource.h"

#include <limits>
#include <new>

#include "Archive.h"
#include "HostPath.h"

namespace zxMedia {

namespace {

// The open of an archive file, its members, and the member an image name picks among them.
struct OpenedArchive {
    // Facts of the archive file itself, not of a member; openArchiveImage moves them into the
    // medium once the member is open.
    TFileInfo info;
    FileStreaming::TFileInformation information;
    FileStreaming::FileStreamRef stream;
    Archive::ArchiveName name;
};

bool openArchive(const std::string& fullPath, OpenedArchive& archive)
{
    archive.name = Archive::ArchiveNameOf(fullPath);
    return OpenHostFile(fullPath, archive.info, archive.information, archive.stream);
}

// Goes by the name alone. A member without an extension counts as an image too, so an archive of
// "game.trd" and "README" holds two images, and a load that names neither stops with
// msgSeveralImages.
bool isImageMember(const Archive::Member& member) { return MemberFormat(member.name) != nullptr; }

// The images among an archive's members; with `warn`, a warning for each archive among them.
std::vector<Archive::Member> imageMembers(const std::vector<Archive::Member>& members, bool warn)
{
    std::vector<Archive::Member> images;
    for (const Archive::Member& member : members) {
        if (isImageMember(member))
            images.push_back(member);
        else if (warn && Archive::IsArchiveName(member.name))
            Archive::ReportUnitError(Archive::msgNestedArchive, member.name, veltrane::DialogType::Warning);
    }
    return images;
}

// The member that an image name picks: by its index and name as listed, by its name alone, or
// the archive's only image.
bool chooseMember(const ImageName& image, OpenedArchive& archive, Archive::Member& chosen)
{
    if (image.memberIndex >= 0) {
        // Its size and flags are the directory's: OpenMember reads them on its way to the member.
        chosen.index = image.memberIndex;
        // Taken without listing the archive, so nothing has checked yet that this name is an
        // image's; openArchiveImage does that afterwards through MemberFormat.
        chosen.name = image.member;
        return true;
    }
    std::vector<Archive::Member> members;
    if (!Archive::ListMembers(archive.stream, archive.name, members)) {
        FileStreaming::ReleaseFileStream(archive.stream);
        return false;
    }
    // An archive among the members is said when the archive is listed, not on every load of it.
    const std::vector<Archive::Member> images = imageMembers(members, image.member.empty());
    // Points into a local list, so the member is copied to `chosen` before the function returns.
    const Archive::Member* found = nullptr;
    if (!image.member.empty()) {
        // Searches the images only: naming a member that exists but is of another kind gives the
        // same "not found" error as a name that is absent.
        found = Archive::FindMember(images, image.member);
        if (found == nullptr) {
            Archive::ReportUnitError(Archive::msgMemberNotFound, image.member, veltrane::DialogType::Error);
            FileStreaming::ReleaseFileStream(archive.stream);
            return false;
        }
    } else if (images.size() == 1) {
        found = &images.front();
    } else {
        if (images.empty())
            Archive::ReportUnitError(Archive::msgNoImage, {}, veltrane::DialogType::Error);
        else
            Archive::ReportUnitError(Archive::msgSeveralImages, std::to_string(images.size()),
                                     veltrane::DialogType::Error);
        FileStreaming::ReleaseFileStream(archive.stream);
        return false;
    }
    chosen = *found;
    return true;
}

bool sameFile(const MediaState& media, const FileStreaming::TFileInformation& now)
{
    const TFileInfo& loaded = media.FileInfo;
    // For a member, FileInfo.FileSize holds the inflated size, while `now` describes the archive
    // on disk. With a 40000-byte archive and a 655360-byte image inside, 40000 is the number to
    // compare, and ArchiveSize keeps it.
    const std::int64_t size = media.Member.InArchive ? media.Member.ArchiveSize : loaded.FileSize;
    return now.FileSize == static_cast<std::uint64_t>(size) && now.LastWriteTime == loaded.LastWriteTime &&
           now.ChangeTime == loaded.ChangeTime && now.VolumeSerialNumber == loaded.VolumeSerialNumber &&
           now.FileIndex == loaded.FileIndex;
}

} // namespace

bool OpenHostFile(const std::string& fullPath, TFileInfo& info, FileStreaming::TFileInformation& information,
                  FileStreaming::FileStreamRef& stream)
{
    if (!FileStreaming::FileExists(fullPath)) {
        ReportUnitError(msgFileNotFound, veltrane::FileNamePart(fullPath), veltrane::DialogType::Error);
        return false;
    }
    if (!FileStreaming::OpenFileStream(stream, fullPath, FileStreaming::OpenMode::ReadDenyWrite))
        return false;
    if (!FileStreaming::GetStreamFileInformation(stream, information))
        return false;
    // Positions and FileSize are 32-bit; the stream refuses larger files when it opens them,
    // and a file that grew past that since then is no image we can read either.
    if (information.FileSize > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        FileStreaming::ReleaseFileStream(stream);
        FileStreaming::ReportUnitError(FileStreaming::msgFileTooLarge, {}, veltrane::DialogType::Error);
        return false;
    }
    // Starts from an empty record, so that no field left unset below keeps a value from a file
    // loaded before.
    info = TFileInfo{};
    info.FileName = fullPath;
    info.FileSize = FileStreaming::FileStreamSize(stream);
    info.Attributes = information.Attributes;
    info.CreationTime = information.CreationTime;
    info.LastAccessTime = information.LastAccessTime;
    info.LastWriteTime = information.LastWriteTime;
    info.HasCreationTime = information.HasCreationTime;
    SetFileIdentity(info, information);
    return true;
}

// These three fields, with the size and the write time, are what sameFile compares. One left out
// here would make an untouched file look changed when it is opened again.
void SetFileIdentity(TFileInfo& info, const FileStreaming::TFileInformation& information)
{
    info.VolumeSerialNumber = information.VolumeSerialNumber;
    info.FileIndex = information.FileIndex;
    info.ChangeTime = information.ChangeTime;
}

const FormatDescriptor* MemberFormat(std::string_view memberName)
{
    // Posix path rules on every host, so that a member's name gives the same format wherever the
    // archive is opened.
    const std::string extension = veltrane::LowerExtension(memberName, veltrane::PathRules::Posix);
    // Relies on the first entry of Formats being FDI; reordering that table would change how names
    // without an extension are read.
    if (extension.empty())
        return &Formats[0];
    return FormatForExtension(extension);
}

namespace {

// Runs one of the archive's steps; an archive whose reading does not fit in memory is reported
// as a medium that does not is.
template <typename Step>
bool withinMemory(Step step)
{
    // Only a failed allocation is turned into a report here; a step that returns false has
    // reported for itself, and its result passes through unchanged.
    try {
        return step();
    } catch (const std::bad_alloc&) {
        ReportUnitError(msgOutOfMemory, {}, veltrane::DialogType::Error);
        return false;
    }
}

bool listArchiveImages(const std::string& path, std::vector<ArchiveImage>& images)
{
    images.clear();
    OpenedArchive archive;
    if (!openArchive(path, archive))
        return false;
    std::vector<Archive::Member> members;
    const bool listed = Archive::ListMembers(archive.stream, archive.name, members);
    FileStreaming::ReleaseFileStream(archive.stream);
    // Runs even when the listing failed, so an archive damaged after its second image still yields
    // those two, together with a false result.
    for (const Archive::Member& member : imageMembers(members, true))
        images.push_back(ArchiveImage{member.name, member.index, MemberFormat(member.name), member.size});
    // An incomplete listing has its own report already; "no image" is said only of an archive that
    // was read to its end.
    if (listed && images.empty()) {
        Archive::ReportUnitError(Archive::msgNoImage, {}, veltrane::DialogType::Error);
        return false;
    }
    return listed;
}

bool openArchiveImage(const ImageName& image, const std::string& fullPath, MediaState& media,
                      const std::function<void()>& beforeOpen, FileStreaming::FileStreamRef& stream)
{
    stream.reset();
    OpenedArchive archive;
    Archive::Member member;
    if (!openArchive(fullPath, archive) || !chooseMember(image, archive, member))
        return false;
    const FormatDescriptor* format = MemberFormat(member.name);
    // Reached only by a member chosen by index, since the other choices come from a list that
    // MemberFormat has already filtered.
    if (format == nullptr) {
        Archive::ReportUnitError(Archive::msgMemberNotFound, member.name, veltrane::DialogType::Error);
        return false;
    }
    // Set before beforeOpen so that the callback finds the new format in place. It stays set if
    // the member then fails to open, unlike FileInfo and Member, which are written only after
    // success.
    SetMediaFormat(media.MediaInfo, format->format);
    if (beforeOpen)
        beforeOpen();
    Archive::MemberFacts facts;
    if (!Archive::OpenMember(archive.stream, archive.name, member, archive.information, stream, facts))
        return false;
    // Kept aside because FileSize is about to become the member's size; sameFile needs the
    // archive's own.
    const std::int64_t archiveSize = archive.info.FileSize;
    media.FileInfo = std::move(archive.info);
    media.FileInfo.FileSize = static_cast<std::int32_t>(facts.size);
    // The sizes come from the facts of the finished open, not from the chosen member: one picked
    // by index carries no size of its own.
    media.Member = TArchiveMember{true, member.name, member.index, facts.size, facts.packedSize, archiveSize};
    return true;
}

} // namespace

bool ListArchiveImages(const std::string& path, std::vector<ArchiveImage>& images)
{
    return withinMemory([&] { return listArchiveImages(path, images); });
}

bool OpenArchiveImage(const ImageName& image, const std::string& fullPath, MediaState& media,
                      const std::function<void()>& beforeOpen, FileStreaming::FileStreamRef& stream)
{
    return withinMemory([&] { return openArchiveImage(image, fullPath, media, beforeOpen, stream); });
}

std::string ArchiveMemberLabel(std::string_view archive, std::string_view member)
{
    std::string label(archive);
    label += " \xC2\xBB "; // U+00BB, the right-pointing double angle quotation mark
    label += member;
    return label;
}

Reopened ReopenLoadedImage(const MediaState& media, FileStreaming::FileStreamRef& stream, std::string& reason)
{
    stream.reset();
    reason.clear();
    const TFileInfo& loaded = media.FileInfo;
    const std::string quotedName = veltrane::quoted(veltrane::FileNamePart(loaded.FileName));
    // Asked before any open, because opening a FIFO for reading can block until something writes
    // to it.
    if (const std::string notAFile = FileStreaming::NotAFileReason(loaded.FileName); !notAFile.empty()) {
        reason = quotedName + " " + notAFile;
        return Reopened::Unreadable;
    }
    if (!FileStreaming::FileExists(loaded.FileName))
        return Reopened::Changed;
    {
        // The stream's own report says only that the open failed; the view names the reason.
        veltrane::CapturingReportSink sink;
        bool opened = false;
        {
            // The guard's scope ends right after the open, so the reports replayed below reach the
            // caller's sink instead of being captured a second time.
            veltrane::ScopedReportSink guard(sink);
            opened = FileStreaming::OpenFileStream(stream, loaded.FileName);
        }
        if (!opened) {
            // With a system error code the caller gets the reason and nothing is reported. Without
            // one, the captured reports are all there is to tell, so they are passed on and the
            // result is Failed.
            if (const int code = FileStreaming::LastSystemError(); code != 0) {
                reason = quotedName + ": " + FileStreaming::OpenFailureText(code);
                return Reopened::Unreadable;
            }
            for (const veltrane::Report& report : sink.reports)
                veltrane::currentReportSink().report(report);
            return Reopened::Failed;
        }
    }
    FileStreaming::TFileInformation now;
    // Facts are read from the stream just opened, not from the path, so a file swapped in between
    // the existence check and the open is still noticed.
    if (!FileStreaming::GetStreamFileInformation(stream, now))
        return Reopened::Failed;
    if (!sameFile(media, now)) {
        FileStreaming::ReleaseFileStream(stream);
        return Reopened::Changed;
    }
    if (!media.Member.InArchive)
        return Reopened::Same;

    Archive::Member member;
    member.index = media.Member.Index;
    member.name = media.Member.Name;
    // `stream` has to end up holding the member, so the archive's handle moves to a reference of
    // its own before OpenMember fills `stream`.
    FileStreaming::FileStreamRef archive = std::move(stream);
    Archive::MemberFacts facts;
    if (!withinMemory([&] {
            return Archive::OpenMember(archive, Archive::ArchiveNameOf(loaded.FileName), member, now, stream, facts);
        }))
        return Reopened::Failed;
    // A last check on the inflated bytes: a member whose size differs from the one loaded is not
    // handed out, and its stream is released.
    if (facts.size != media.Member.Size) {
        FileStreaming::ReleaseFileStream(stream);
        return Reopened::Changed;
    }
    return Reopened::Same;
}

} // namespace zxMedia
