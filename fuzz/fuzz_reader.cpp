// The content reader over any image: the first input byte chooses the format (TRD, FDI, TAP,
// SPC, SCL, TZX by its value modulo 6), the rest is the image. A TRD input is the start of a 40-track disk
// whose system sector always passes the loader's checks. Every record that loaded is read back;
// besides not crashing, a read must give what the image holds where the record says.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ContentReader.h"
#include "FuzzSupport.h"
#include "zxMedia.h"

namespace {

constexpr std::size_t kTrdSize = 163840; // 40 tracks of 16 sectors of 256 bytes
constexpr std::size_t kSector = 256;
constexpr std::size_t kMostBlocksRead = 64;

} // namespace

using fuzzsupport::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static veltrane::SilentReportSink sink;
    veltrane::ScopedReportSink guard(sink);
    if (size < 1)
        return 0;
    static const char* const extensions[] = {".trd", ".fdi", ".tap", ".spc", ".scl", ".tzx"};
    const unsigned format = data[0] % 6u;
    std::vector<std::uint8_t> image(data + 1, data + size);
    if (format == 0) {
        image.resize(kTrdSize, 0xE5);
        image[fuzzsupport::kTrdSptOffset] = 16;
        image[fuzzsupport::kTrdDiskTypeOffset] = 25;
    }

    zxMedia::MediaState media;
    const std::string& path = fuzzsupport::writeInput(extensions[format], image.data(), image.size());
    if (!fuzzsupport::loadThroughFile(path, media))
        return 0;

    for (std::size_t i = 0; i < media.DiskCatalogue.size() && media.MediaInfo.MediaType == zxMedia::mtDisk; ++i) {
        const zxMedia::TDisk_FileHeader& entry = media.DiskCatalogue[i];
        ContentReader::Bytes bytes;
        if (!ContentReader::ReadDiskFile(media, i, bytes))
            continue;
        check(bytes.size() <= std::size_t{entry.SectorCount} * kSector);
        if (format == 0 && !bytes.empty()) {
            const std::size_t from = (std::size_t{entry.FirstTrack} * 16 + entry.FirstSector) * kSector;
            check(from + bytes.size() <= image.size());
            check(std::equal(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(from)));
        }
        if (format == 4 && !bytes.empty()) {
            const std::int64_t from = zxMedia::SclFileOffset(media, static_cast<std::uint16_t>(i));
            check(from >= 0 && static_cast<std::size_t>(from) + bytes.size() <= image.size());
            check(std::equal(bytes.begin(), bytes.end(), image.begin() + from));
        }
    }

    const std::size_t blocks = std::min(media.TapeBlocks.size(), kMostBlocksRead);
    for (std::size_t i = 0; i < blocks && media.MediaInfo.MediaType == zxMedia::mtTape; ++i) {
        const zxMedia::TTape_BlockDescriptor& record = media.TapeBlocks[i];
        ContentReader::TapeBlockBytes block;
        if (!ContentReader::ReadTapeBlock(media, i, block))
            continue;
        check(block.Payload.size() + 2 == record.BlockLength);
        check(block.Flag == record.Flag && block.Checksum == record.Checksum);
        check(block.Flag == image[static_cast<std::size_t>(record.Offset) - 1]);
        check(std::equal(block.Payload.begin(), block.Payload.end(), image.begin() + record.Offset));
    }

    // The one-pass walk gives every block the bytes that the image holds where the record says.
    std::size_t visited = 0;
    ContentReader::VisitTapeBlocks(media, [&](std::size_t index, const std::uint8_t* bytes, std::size_t length) {
        check(index < media.TapeBlocks.size() && !media.TapeBlocks[index].TzxNamedBlock);
        const zxMedia::TTape_BlockDescriptor& record = media.TapeBlocks[index];
        check(length == static_cast<std::size_t>(record.BlockLength));
        const std::size_t from = static_cast<std::size_t>(record.Offset) - 1;
        check(from + length <= image.size());
        check(std::equal(bytes, bytes + length, image.begin() + static_cast<std::ptrdiff_t>(from)));
        ++visited;
    });
    check(visited <= media.TapeBlocks.size());
    return 0;
}
