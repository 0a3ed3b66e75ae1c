// What a disk file most likely is, from its catalogue fields alone: well-known start addresses,
// lengths and name endings, tried in a fixed order.
#include <cstdint>
#include <string>

#include "zxMedia.h"

namespace zxMedia {

namespace {

constexpr std::int32_t kSectorSize = 256;

constexpr std::uint16_t kScreenLength = 6912;
constexpr std::uint16_t kFontLength = 768;
constexpr std::uint16_t kScreenStart = 16384;
constexpr std::uint16_t kAttributesStart = 22528;
constexpr std::uint16_t kPrinterBufferStart = 23296;
constexpr std::int32_t kSnapshotTop = 49152;

std::string trimmed(std::string_view name)
{
    while (!name.empty() && static_cast<unsigned char>(name.front()) <= ' ')
        name.remove_prefix(1);
    while (!name.empty() && static_cast<unsigned char>(name.back()) <= ' ')
        name.remove_suffix(1);
    return std::string(name);
}

std::string lowerSuffix(const std::string& name, std::size_t count)
{
    std::string suffix = name.size() < count ? name : name.substr(name.size() - count);
    for (char& c : suffix) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return suffix;
}

std::string describeBasic(const TDisk_FileHeader& entry, const std::string& name)
{
    if (name == "boot")
        return "Auto-bootable file";
    const std::int32_t slack = static_cast<std::int32_t>(entry.SectorCount) * kSectorSize - entry.Length;
    return std::string("Basic: ") + (slack < kSectorSize - 1 ? "Program" : "Monoblock");
}

std::string describeCode(const TDisk_FileHeader& entry, const std::string& name)
{
    const std::uint16_t start = entry.Start;
    const std::uint16_t length = entry.Length;
    const std::uint8_t sectors = entry.SectorCount;

    if (length == kScreenLength && start == 16384)
        return "Screen image";
    if (length == kScreenLength && start == 8224)
        return "Art Studio 2.01 screen image";
    if (length == kScreenLength && start == 24320)
        return "Art Studio 1.5c screen image";
    if (length == kFontLength && start == 8224)
        return "Art Studio 2.01 font";
    if (length == kFontLength && start == 31744)
        return "Art Studio 1.5c font";
    if (start == 8292)
        return "Art Studio 2.01 scrapbook";
    if (start == 38750)
        return "Tasm2 assembler program";
    if (start == 34649)
        return "Pasm2 assembler program";
    if (start == 31151)
        return "Pasm3 assembler program";
    if (start == 35151)
        return "ZxAsm3 assembler program";
    if (kSnapshotTop - static_cast<std::int32_t>(length) >= kSectorSize - 1 && sectors == 192) {
        std::string text = "Magic: Main file for sp48";
        if (!entry.Name.empty() && entry.Name[0] == '$')
            text += " / INT toggled";
        return text;
    }
    if (length == 16384 && sectors == 64 && start == 49152)
        return "Magic: Work page for sp128";
    if (length == 256 && sectors == 1 && start == 16640)
        return "Magic: Last page for sp128";
    if (start == 65366 && length == 170)
        return "\"Virus\" save file";
    if (start == 65361 && length == 175)
        return "\"Virus II\" save file";

    const std::string suffix3 = lowerSuffix(name, 3);
    const std::string suffix4 = lowerSuffix(name, 4);
    if (suffix3 == "txt")
        return "Text file";
    if (suffix3 == "fnt")
        return "Font file";
    if (suffix3 == "hlp")
        return "Help file";
    if (suffix3 == "asm")
        return "Asssembler file";
    if (suffix4 == "text")
        return "Text file";
    if (suffix4 == "font")
        return "Font file";
    if (suffix4 == "help")
        return "Help file";

    const std::string codes = "Codes: ";
    if (length == kScreenLength)
        return codes + "Screen image ?";
    if (length == kFontLength)
        return codes + "Fonts bitmap ?";
    if (start < kScreenStart)
        return codes + "Loads into ROM !";
    if (start < kAttributesStart)
        return codes + "Loads into screen";
    if (start < kPrinterBufferStart)
        return codes + "Loads into attributes";
    return "Machine codes";
}

std::string describeOther(const TDisk_FileHeader& entry, const std::string& type)
{
    const std::uint16_t start = entry.Start;
    const std::uint16_t length = entry.Length;

    if (type == "D")
        return "Data: Array";
    if (type == "#")
        return "Data: Stream record";
    if (type == "H" && start == 0)
        return "Alasm3 assembler program";
    if (type == "a" && start == 38667)
        return "Masm1 assembler program";
    if (type == "A" && start == 39221)
        return "Tasm3 assembler program";
    if (type == "A" && start == 40872)
        return "Tasm4 assembler program";
    if (type == "I" && start == 63616 && length == 1920)
        return "ASC Sound Master instrument";
    if (type == "I" && start == 49152 && length == 128)
        return "Super Sonic instrument";
    if (type == "S" && start == 25000)
        return "Sound Tracker song";
    if (type == "S" && start == 49152)
        return "ASC Sound Master song";
    if (type == "s" && start == length)
        return "Digital Music instrument";
    if (type == "F" && start == 25000)
        return "Sound Tracker Pro song";
    if (type == "M" && start == 49152)
        return "Super Sonic song";
    if (type == "M" && start == 38905)
        return "Music Design song";
    if (type == "L" && start == 52739)
        return "Sound Tracker 3.0 comments";
    if (type == "W")
        return "ZX-Word text file";
    if (type == "X" && start == 38912)
        return "ZX PCX image";
    if (type == "Z" && start == 20553)
        return "ZX ZIP 1.02 archive";
    if (type == "R" && start == 40000)
        return "Codes: \"Regeners\" save file";
    return "Unknown file type [" + type + "]";
}

} // namespace

std::string DescribeNativeType(const MediaState& media, std::uint16_t index)
{
    if (index >= media.DiskCatalogue.size())
        return {};
    const TDisk_FileHeader& entry = media.DiskCatalogue[index];
    const std::string type =
        ZxToDisplayText(std::string(1, static_cast<char>(entry.FileType)), media.MediaInfo.MediaType);
    const std::string name = trimmed(entry.Name);
    if (type == "B")
        return describeBasic(entry, name);
    if (type == "C")
        return describeCode(entry, name);
    return describeOther(entry, type);
}

} // namespace zxMedia
