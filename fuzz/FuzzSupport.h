#pragma once
// What every fuzz target shares: a sink that drops reports, a check that stops the run, where a
// TRD's loader checks look, one reused file that holds the current input, so that the loaders run
// their normal path through a real file stream, and the table's rows of what was loaded.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CatalogueRows.h"
#include "ReportUnitError.h"
#include "zxMedia.h"

namespace fuzzsupport {

// Stops the run on an input that breaks what a target checks: the fuzzer keeps the input.
inline void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// The two bytes of a TRD's system sector (the ninth sector of track 0) that the loader checks
// before it reads the catalogue: the sectors per track, which must be 16, and the disk type.
inline constexpr std::size_t kTrdSptOffset = 8 * 256 + 231;
inline constexpr std::size_t kTrdDiskTypeOffset = 8 * 256 + 227;

// Writes the bytes into this process's scratch file with the given extension (".trd" ...)
// and returns its path. The file is rewritten in place for every input and removed at exit.
const std::string& writeInput(const char* extension, const std::uint8_t* data, std::size_t size);

// Opens and loads the image into media the one way the window and the lister do.
// True when the load succeeded.
bool loadThroughFile(const std::string& path, zxMedia::MediaState& media);

// The rows as the table fills them, with the text of every cell built, the index column's too.
std::vector<catalogue::CatalogueRow> tableRows(const zxMedia::MediaState& media, bool showErased);

} // namespace fuzzsupport
