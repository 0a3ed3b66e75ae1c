#pragma once
// The lister over an archive: every image in it, each listed as an image of its own.
#include <string>

#include "Arguments.h"
#include "Listing.h"
#include "Output.h"

namespace listing {

// Lists every image of the archive at `path`, each under "==> ARCHIVE » MEMBER <==" (or as one JSON
// object each, with "archive" and "member"), and counts the archive and its images into the tally.
// An archive that cannot be read, or that holds no image, is reported as an image that cannot be
// read is, and fails as an archive.
void listArchive(const Options& options, const std::string& path, Listings& listings, Tally& tally, Writer& out,
                 Writer& err);

} // namespace listing
