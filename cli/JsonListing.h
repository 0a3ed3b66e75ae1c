#pragma once
// One image as the lister's JSON object: its path, format, reports, columns, the medium's facts
// and its rows.
#include <vector>

#include "CatalogueRows.h"
#include "Listing.h"
#include "Output.h"

namespace listing {

// With checks, every row has checksum_ok: true for Ok, false for a verdict that fails, null for
// the others; a disk file has no checksum, so its row has checksum_ok null and sectors_ok, true or
// false (null where it was not checked), in the same way.
void writeJson(Writer& out, const zxMedia::MediaState& media, const std::vector<catalogue::CatalogueRow>& rows,
               const Outcome& outcome, const std::vector<Checked>* checks = nullptr);

} // namespace listing
