#pragma once
// The catalogue table as the lister prints it: aligned text columns and the summary line.
#include <cstdint>
#include <string_view>
#include <vector>

#include "CatalogueRows.h"
#include "Listing.h"
#include "Output.h"

namespace listing {

// The caption of the verdict column: "Checksum" on a tape, "Data" on a disk; and a verdict's
// cell ("OK", "wrong", "short", "unread", "cut", "missing", "bad" or empty).
std::string_view checkCaption(std::uint8_t mediaType);
std::string_view checkedText(Checked verdict);

// The table as text: captions, one line per row (erased disk rows marked "*"), aligned columns,
// and the catalogue summary. UTF-8. The widths are measured in one pass over the rows and the
// lines written in a second. With checks, the table has a last column of the verdicts.
void writeText(Writer& out, const zxMedia::MediaState& media, const std::vector<catalogue::CatalogueRow>& rows,
               const std::vector<Checked>* checks = nullptr);

} // namespace listing
