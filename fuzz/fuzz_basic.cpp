// The BASIC lister over any bytes. The first input byte chooses the mode (bit 0: 48K) and the
// source (bit 1: a TR-DOS file, else a tape program); the next four are the two header or
// catalogue words; the rest is the program's bytes. Besides not crashing, a listing must keep
// its lines inside the program, in order, and as UTF-8 text without a control byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "BasicListing.h"
#include "FuzzSupport.h"

namespace {

using fuzzsupport::check;

void checkDisplayText(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        check(lead >= 0x20 && lead != 0x7F && (lead < 0x80 || (lead >= 0xC2 && lead < 0xF5)));
        const std::size_t extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
        for (std::size_t k = 1; k <= extra; ++k)
            check(i + k < text.size() && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80);
        i += 1 + extra;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 5)
        return 0;
    const content::BasicMode mode = (data[0] & 1) ? content::BasicMode::Spectrum48 : content::BasicMode::Spectrum128;
    const bool disk = (data[0] & 2) != 0;
    const auto first = static_cast<std::uint16_t>(data[1] | (data[2] << 8));
    const auto second = static_cast<std::uint16_t>(data[3] | (data[4] << 8));
    const content::ByteSpan bytes(data + 5, size - 5);

    const content::BasicListing listing =
        disk ? content::ListDiskBasic(bytes, first, second, mode) : content::ListTapeBasic(bytes, first, second, mode);
    const std::size_t end = std::min<std::size_t>(listing.programLength, bytes.size);
    check(listing.stopOffset <= end);
    std::size_t previous = 0;
    for (std::size_t i = 0; i < listing.lines.size(); ++i) {
        const content::BasicLine& line = listing.lines[i];
        check(line.offset < end && line.number <= 16383);
        check(i == 0 ? line.offset == 0 : line.offset > previous);
        previous = line.offset;
        checkDisplayText(line.text);
    }
    check(content::DescribeBasicStop(listing).empty() == (listing.stop == content::BasicStop::Complete));
    (void)content::FormatBasicListing(listing);
    return 0;
}
