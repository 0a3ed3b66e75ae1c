/*
 * Finds an image's loading screen in two stages: LoadingScreenIndex picks one candidate record
 * from the catalogue, then ReadLoadingScreen reads it and checks that it is whole.
 * FindLoadingScreen runs both on a single image, or on an archive's images in turn until one
 * succeeds. A failure leaves a sentence in `problem`, or an empty string where the reading,
 * loading or listing step failed and reports for itself.
 */
#include "LoadingScreen.h"

#include <vector>

#include "ImageSource.h"
#include "NativeTypes.h"
#include "TapeChecksum.h"
#include "ZxFormats.h"

namespace content {

namespace {

// Walks the tape once and returns the first match of either sort, so a headerless screen after a
// loader wins over an announced one further on.
std::optional<std::size_t> tapeScreen(const zxMedia::MediaState& media)
{
    // A loader (a program) before a screen without a header is what a turbo loader's tape looks
    // like; a block of that length alone is no more a screen than any other.
    bool afterLoader = false;
    for (std::size_t i = 0; i < media.TapeBlocks.size(); ++i) {
        const zxMedia::TTape_BlockDescriptor& block = media.TapeBlocks[i];
        if (block.TzxNamedBlock)
            continue;
        const zxMedia::TTape_BlockDescriptor* previous = PreviousTapeBlock(media, i);
        if (previous != nullptr && HeaderAnnounces(*previous, block)) {
            const zxMedia::TTape_FileHeader& header = previous->Header;
            if (header.HeaderType == zx::kBytesHeader && header.DataLength == zx::kScreenLength)
                return i;
            // Once set, this stays set for the rest of the tape, so other blocks may lie between
            // the loader and its screen.
            afterLoader = afterLoader || header.HeaderType == zx::kProgramHeader;
        } else if (afterLoader && block.BlockLength == zx::kScreenLength + zx::kFlagAndChecksum) {
            return i;
        }
    }
    return std::nullopt;
}

// Two passes, so that a file whose kind is a screen wins even when a plain code file of the same
// length comes earlier in the catalogue.
std::optional<std::size_t> diskScreen(const zxMedia::MediaState& media)
{
    const std::size_t count = media.DiskCatalogue.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (!zxMedia::IsErasedFile(media, i) &&
            zxMedia::IsScreen(zxMedia::DescribeNativeFile(media, static_cast<std::uint16_t>(i)).kind))
            return i;
    }
    // A +3 file has no TR-DOS type: its PLUS3DOS header made it a screen above, or nothing does.
    if (media.MediaInfo.FileSystem == zxMedia::DiskSystem::Plus3)
        return std::nullopt;
    for (std::size_t i = 0; i < count; ++i) {
        const zxMedia::TDisk_FileHeader& entry = media.DiskCatalogue[i];
        if (!zxMedia::IsErasedFile(media, i) && entry.FileType == 'C' && entry.Length == zx::kScreenLength)
            return i;
    }
    return std::nullopt;
}

std::string recordWords(const zxMedia::MediaState& media, std::size_t index)
{
    return (media.MediaInfo.MediaType == zxMedia::mtTape ? "block " : "file ") + std::to_string(index) +
           ", the loading screen,";
}

// An image whose reports name it by its label, with its loading screen read whole.
bool searchImage(const zxMedia::ImageName& image, const std::string& label, const ScreenImageLoad& load,
                 FoundScreen& found, std::string& problem)
{
    // Each search starts from a fresh MediaState, so nothing from one archive image reaches the
    // next.
    zxMedia::MediaState media;
    if (!load(image, label, media))
        return false;
    // There is only one candidate per image: if it turns out damaged, later records of the same
    // image are not tried.
    const std::optional<std::size_t> index = LoadingScreenIndex(media);
    if (!index) {
        problem = "no loading screen: no screen file, and no Bytes file of 6912 bytes";
        return false;
    }
    if (!ReadLoadingScreen(media, *index, found.record, problem))
        return false;
    // Set last, so that the label changes only together with a record that was read whole.
    found.label = label;
    return true;
}

} // namespace

std::optional<std::size_t> LoadingScreenIndex(const zxMedia::MediaState& media)
{
    switch (media.MediaInfo.MediaType) {
    case zxMedia::mtTape:
        return tapeScreen(media);
    case zxMedia::mtDisk:
        return diskScreen(media);
    default:
        return std::nullopt;
    }
}

// Reads into a local record and moves it out at the end, so the caller's record is unchanged on
// failure.
bool ReadLoadingScreen(const zxMedia::MediaState& media, std::size_t index, RecordContent& record, std::string& problem)
{
    problem.clear();
    RecordContent read;
    // `problem` stays empty here, which tells the caller that the failure has been reported
    // already.
    if (!ReadRecordContent(media, index, read))
        return false;
    if (read.Bytes.size() != zx::kScreenLength) {
        problem = recordWords(media, index) + " holds " + std::to_string(read.Bytes.size()) + " bytes, not " +
                  std::to_string(zx::kScreenLength);
        return false;
    }
    // The checksum test is for tape alone; a disk file needs only the right length.
    if (read.MediaType == zxMedia::mtTape && !CheckTapeBlock(read.Flag, read.Bytes, read.Checksum).ok()) {
        problem = recordWords(media, index) + " has a wrong checksum";
        return false;
    }
    record = std::move(read);
    return true;
}

bool FindLoadingScreen(const zxMedia::ImageName& image, const std::string& label, const ScreenImageLoad& load,
                       FoundScreen& found, std::string& problem)
{
    problem.clear();
    // An image outside an archive, or a member already chosen by index or name, is searched
    // directly and its own `problem` reaches the caller.
    if (!image.archive || image.memberIndex >= 0 || !image.member.empty())
        return searchImage(image, label, load, found, problem);
    std::vector<zxMedia::ArchiveImage> images;
    zxMedia::ListArchiveImages(image.path, images);
    for (const zxMedia::ArchiveImage& member : images) {
        // Each member's reason is dropped, since a later member may still succeed; the sentence
        // after the loop speaks for them all.
        std::string why;
        if (searchImage(zxMedia::ArchiveMemberName(image.path, member.name, member.index),
                        zxMedia::ArchiveMemberLabel(image.path, member.name), load, found, why))
            return true;
    }
    // An empty list leaves `problem` empty, because ListArchiveImages reports what stopped it.
    if (!images.empty())
        problem = images.size() == 1 ? "no loading screen: its image has none that reads whole"
                                     : "no loading screen: none of its " + std::to_string(images.size()) +
                                           " images has one that reads whole";
    return false;
}

} // namespace content
