#pragma once
// An image's loading screen: the picture that stands for the image where a file manager shows its
// files, and that the lister's --screen shows when no record is named. On a tape it is the first
// Bytes file of 6912 bytes (a header and the data block it announces), or a lone data block of
// 6912 bytes after a loader (a program); on a disk, the first file whose kind is a screen, else
// the first code file of 6912 bytes; erased files are passed over. In an archive it is the
// loading screen of its first image that has one. A screen is only taken whole: every one of its
// bytes read, and on a tape with its checksum right, so that damage never shows as half a picture.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "RecordContent.h"
#include "zxMedia.h"

namespace content {

// The catalogue index of the record that holds the medium's loading screen; nullopt for none.
std::optional<std::size_t> LoadingScreenIndex(const zxMedia::MediaState& media);

// Reads record `index` as a loading screen. False when it cannot be read (reported), or when what
// it holds is no whole screen: fewer or more bytes than a screen's, or a tape block whose checksum
// is wrong; `problem` then says so, in the words of a lister's report ("block 3, the loading
// screen, has a wrong checksum"), and is empty after a report.
bool ReadLoadingScreen(const zxMedia::MediaState& media, std::size_t index, RecordContent& record,
                       std::string& problem);

// Loads one image for the search, reporting in the caller's way; true when its records (those read
// whole, after damage) may be searched.
using ScreenImageLoad =
    std::function<bool(const zxMedia::ImageName& image, const std::string& label, zxMedia::MediaState& media)>;

struct FoundScreen {
    std::string label; // the image it came from, as `load` was told to name it
    RecordContent record;
};

// The loading screen of the image `image` (whose reports name it `label`): its own, or for an
// archive without a member named, that of the first of its images in the archive's order that
// has one (ListArchiveImages reports what stops the listing). False when none was found, with
// `problem` saying why where nothing was reported.
bool FindLoadingScreen(const zxMedia::ImageName& image, const std::string& label, const ScreenImageLoad& load,
                       FoundScreen& found, std::string& problem);

} // namespace content
