#pragma once
// Where a loaded image's bytes come from: a host file, or member M of archive A. The load opens
// the source through here, and every later read of the image's bytes opens it again through here,
// which reads nothing when the file on disk is no longer the one loaded.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "FileStreaming.h"
#include "zxMedia.h"

namespace zxMedia {

// Opens a host file for reading and takes its facts: FileInfo's fields (FileName the path) and
// the by-handle record they come from. Reports and gives false when there is no such file, it
// cannot be opened, or it is over the size limit; the stream is then unset.
bool OpenHostFile(const std::string& fullPath, TFileInfo& info, FileStreaming::TFileInformation& information,
                  FileStreaming::FileStreamRef& stream);

// Sets the identity fields of FileInfo (volume, index, change time) from the by-handle record.
void SetFileIdentity(TFileInfo& info, const FileStreaming::TFileInformation& information);

// The format of an archive member by its name's extension, as a file of that name: the six
// formats, FDI for a name without one; nullptr for any other member.
const FormatDescriptor* MemberFormat(std::string_view memberName);

// An image in an archive, as the window's chooser and the lister offer it.
struct ArchiveImage {
    std::string name; // the member's path as stored, decoded to UTF-8
    std::int64_t index = -1;
    const FormatDescriptor* format = nullptr;
    std::int64_t size = -1; // as the archive's directory says; -1 where it says nothing
};

// The images of the archive at `path`, in the archive's order; its other members are passed
// over, and one that is an archive itself is said in a warning. False after a report when the
// archive cannot be opened or read to its end (the images found until then are kept), or when it
// holds no image.
bool ListArchiveImages(const std::string& path, std::vector<ArchiveImage>& images);

// LoadImageFile's open of an archive's image: finds the member (the one named, or the only image),
// sets the medium's format from its name, runs beforeOpen, inflates the member and leaves its
// bytes open in `stream`, with FileInfo the archive file's facts and Member the member's. False
// after a report, with FileInfo and Member as they were.
bool OpenArchiveImage(const ImageName& image, const std::string& fullPath, MediaState& media,
                      const std::function<void()>& beforeOpen, FileStreaming::FileStreamRef& stream);

// "ARCHIVE » MEMBER": how an image in an archive is named to the user.
std::string ArchiveMemberLabel(std::string_view archive, std::string_view member);

enum class Reopened {
    Same,       // the stream holds the image as it was loaded
    Changed,    // the file is gone, or is another file or another version of it (nothing reported)
    Unreadable, // the file is no longer one that can be read (nothing reported; the reason is given)
    Failed,     // reported
};

// Opens the loaded image of `media` again, and keeps it open only when it still is the one
// loaded: the same volume, file index, size, modification and change time, and for a member of
// an archive, that member inflated again. `reason` says why a file became unreadable, in the
// words a load uses: "'game.tap' is a FIFO, not an image file", "'game.tap': Permission denied".
Reopened ReopenLoadedImage(const MediaState& media, FileStreaming::FileStreamRef& stream, std::string& reason);

} // namespace zxMedia
