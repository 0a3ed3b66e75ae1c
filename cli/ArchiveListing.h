#pragma once
// The lister over an archive: every image in it, each listed as an image of its own.
#include <string>

#include "Arguments.h"
#include "Output.h"

namespace listing {

// Lists every image of the archive at `path`, each under "==> ARCHIVE » MEMBER <==" (or as one JSON
// object each, with "archive" and "member"). An archive that cannot be read, or that holds no
// image, is reported as an image that cannot be read is. True when every image loaded whole.
bool listArchive(const Options& options, const std::string& path, bool& anyListed, Writer& out, Writer& err);

} // namespace listing
