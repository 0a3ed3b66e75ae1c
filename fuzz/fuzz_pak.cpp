// The package directory walk over any bytes: open, then look up a few names the window
// asks for, one that no package holds, and names at the length limits.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "PAK_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static veltrane::SilentReportSink sink;
    veltrane::ScopedReportSink guard(sink);
    static const std::string names[] = {
        "Glyphs/c16/SortUp.bmp", "Glyphs/c16/Ball_red.bmp", "Icons/TAPtape.ico",  "missing/entry.bmp",
        std::string(55, 'a'),    std::string(56, 'a'),      std::string(57, 'a'), "",
    };
    const std::string& path = fuzzsupport::writeInput(".pak", data, size);
    PAK_format::PackageReader reader;
    if (reader.PakOpen(path)) {
        for (const std::string& name : names) {
            PAK_format::TPackageEntry entry;
            (void)reader.PakFindEntry(name, entry);
        }
    }
    reader.PakClose();
    if (reader.PakIsOpen() || reader.PackageStream())
        __builtin_trap(); // a closed reader holds no stream
    return 0;
}
