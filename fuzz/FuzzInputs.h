#pragma once
// How a fuzz target makes its image from the fuzzer's input, apart from the fuzz runtime, so that
// the tests can hold what each input stands for.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzzsupport {

// The three TRD image sizes: 40, 80 and 160 tracks of 16 sectors of 256 bytes.
inline constexpr std::array<std::size_t, 3> kTrdSizes{163840, 327680, 655360};

// The TRD image that fuzz_trd loads from an input. An input of one of the three sizes is the
// whole image. Any other one is a tag and the start of an image: its first byte chooses, by its
// value modulo 4, 40, 80 or 160 tracks, of which the rest of the input are the first bytes and
// the others zero, or (3) the rest as it is, of whatever size. So inputs of a few KB, which the
// fuzzer's length limit allows, reach disks of every size and files on their last tracks; a
// whole 40-track disk and a size that is none stay reachable too.
inline std::vector<std::uint8_t> TrdImageFromInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || std::find(kTrdSizes.begin(), kTrdSizes.end(), size) != kTrdSizes.end())
        return std::vector<std::uint8_t>(data, data + size);
    const unsigned tag = data[0] % (kTrdSizes.size() + 1);
    if (tag == kTrdSizes.size())
        return std::vector<std::uint8_t>(data + 1, data + size);
    std::vector<std::uint8_t> image(kTrdSizes[tag], 0);
    std::copy(data + 1, data + std::min(size, image.size() + 1), image.begin());
    return image;
}

} // namespace fuzzsupport
