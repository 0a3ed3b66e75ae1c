// What a disk file most likely is, from its catalogue fields alone: well-known start addresses,
// lengths and name endings, tried in a fixed order. Each rule gives the file's kind with its text.
#include "NativeTypes.h"

#include <cstdint>
#include <string>

#include "ZxCharset.h"
#include "ZxFormats.h"
#include "zxMedia.h"

namespace zxMedia {

namespace {

// Signed 32-bit, so that differences between sectors and lengths can go below zero instead of
// wrapping.
constexpr std::int32_t kSectorSize = zx::kSectorSize;
// 192 sectors of 256 bytes, the whole room of the 48K snapshot file that describeCode tests for.
constexpr std::int32_t kSnapshotTop = 49152;

using K = NativeKind;

std::string trimmed(std::string_view name)
{
    // The cast matters where char is signed: bytes from 0x80 up would be negative, pass for blanks
    // and be cut off. Control codes go along with spaces, and a name of nothing but blanks becomes
    // empty.
    while (!name.empty() && static_cast<unsigned char>(name.front()) <= ' ')
        name.remove_prefix(1);
    while (!name.empty() && static_cast<unsigned char>(name.back()) <= ' ')
        name.remove_suffix(1);
    return std::string(name);
}

// Gives the whole name when it is shorter than `count`, so a file called just "txt" matches as
// well. Only A to Z are folded, whatever the locale: "MainFONT" with 4 gives "font".
std::string lowerSuffix(const std::string& name, std::size_t count)
{
    std::string suffix = name.size() < count ? name : name.substr(name.size() - count);
    for (char& c : suffix) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return suffix;
}

NativeType describeBasic(const TDisk_FileHeader& entry, const std::string& name)
{
    if (name == zx::kBootName)
        return {K::AutoBootBasic, "Auto-bootable file"};
    // Room in the file's sectors that the BASIC length does not account for. Five sectors with
    // length 1100 leave 1280 - 1100 = 180, an ordinary program; twenty sectors with length 300
    // leave 4820, so something else is stored behind the BASIC, a monoblock. The border lies at
    // 255, and a length greater than the sectors hold gives a negative slack, which also reads as
    // a program.
    const std::int32_t slack = static_cast<std::int32_t>(entry.SectorCount) * kSectorSize - entry.Length;
    if (slack < kSectorSize - 1)
        return {K::BasicProgram, "Basic: Program"};
    return {K::BasicMonoblock, "Basic: Monoblock"};
}

// The first rule that fits wins, so the order runs from the surest evidence to the weakest: exact
// start and length, start alone, snapshot sizes, name endings, then length alone and the load
// address. A new rule placed too early would hide the ones after it.
NativeType describeCode(const TDisk_FileHeader& entry, const std::string& name)
{
    const std::uint16_t start = entry.Start;
    const std::uint16_t length = entry.Length;
    const std::uint8_t sectors = entry.SectorCount;

    if (length == zx::kScreenLength && start == zx::kScreenStart)
        return {K::Screen, "Screen image"};
    if (length == zx::kScreenLength && start == 8224)
        return {K::Screen, "Art Studio 2.01 screen image"};
    if (length == zx::kScreenLength && start == 24320)
        return {K::Screen, "Art Studio 1.5c screen image"};
    if (length == zx::kFontLength && start == 8224)
        return {K::Font, "Art Studio 2.01 font"};
    if (length == zx::kFontLength && start == 31744)
        return {K::Font, "Art Studio 1.5c font"};
    // From here four kinds are known by start address alone, whatever the length or name: a file
    // at 8292 called "readtxt" is a scrapbook, not a text.
    if (start == 8292)
        return {K::Scrapbook, "Art Studio 2.01 scrapbook"};
    if (start == 38750)
        return {K::AssemblerSource, "Tasm2 assembler program"};
    if (start == 34649)
        return {K::AssemblerSource, "Pasm2 assembler program"};
    if (start == 31151)
        return {K::AssemblerSource, "Pasm3 assembler program"};
    if (start == 35151)
        return {K::AssemblerSource, "ZxAsm3 assembler program"};
    // Needs 192 sectors and a declared length at least 255 bytes short of their 49152. Length
    // 48000 leaves 1152 and matches; 49152 leaves 0 and does not, and a longer one goes negative
    // and fails too.
    if (kSnapshotTop - static_cast<std::int32_t>(length) >= kSectorSize - 1 && sectors == 192) {
        NativeType magic{K::SnapshotPart, "Magic: Main file for sp48"};
        // Looks at the name as stored, not the trimmed one, so a space before the '$' hides it.
        // The empty test guards the index.
        if (!entry.Name.empty() && entry.Name[0] == '$')
            magic.text += " / INT toggled";
        return magic;
    }
    if (length == 16384 && sectors == 64 && start == 49152)
        return {K::SnapshotPart, "Magic: Work page for sp128"};
    if (length == 256 && sectors == 1 && start == 16640)
        return {K::SnapshotPart, "Magic: Last page for sp128"};
    // Both save files end exactly at the top of memory: 65366 + 170 and 65361 + 175 are each
    // 65536.
    if (start == 65366 && length == 170)
        return {K::SaveFile, "\"Virus\" save file"};
    if (start == 65361 && length == 175)
        return {K::SaveFile, "\"Virus II\" save file"};

    // No name fits two of these endings, so their order among themselves is free. They must stay
    // above the guesses by length, or a file ending in "font" with a screen's length would be
    // called a screen.
    const std::string suffix3 = lowerSuffix(name, 3);
    const std::string suffix4 = lowerSuffix(name, 4);
    if (suffix3 == "txt")
        return {K::Text, "Text file"};
    if (suffix3 == "fnt")
        return {K::Font, "Font file"};
    if (suffix3 == "hlp")
        return {K::Help, "Help file"};
    if (suffix3 == "asm")
        return {K::AssemblerSource, "Asssembler file"};
    if (suffix4 == "text")
        return {K::Text, "Text file"};
    if (suffix4 == "font")
        return {K::Font, "Font file"};
    if (suffix4 == "help")
        return {K::Help, "Help file"};

    // What is left is a guess. The ByLength kinds keep a match on length alone apart from the sure
    // ones above, and the question mark tells the user so.
    const std::string codes = "Codes: ";
    if (length == zx::kScreenLength)
        return {K::ScreenByLength, codes + "Screen image ?"};
    if (length == zx::kFontLength)
        return {K::FontByLength, codes + "Fonts bitmap ?"};
    // The limits rise, and each test relies on the one before having failed: start 20000 is past
    // the ROM and below the attributes, so it loads into the screen, while 23000 falls in the
    // attributes.
    if (start < zx::kScreenStart)
        return {K::MachineCode, codes + "Loads into ROM !"};
    if (start < zx::kAttributesStart)
        return {K::MachineCode, codes + "Loads into screen"};
    if (start < zx::kPrinterBufferStart)
        return {K::MachineCode, codes + "Loads into attributes"};
    return {K::MachineCode, "Machine codes"};
}

// The letter's case counts: "A" and "a", or "S" and "s", lead to different rules. "D", "#" and "W"
// are enough alone; other letters also need their start address, so an "S" file at 30000 ends as
// "Unknown file type [S]".
NativeType describeOther(const TDisk_FileHeader& entry, const std::string& type)
{
    const std::uint16_t start = entry.Start;
    const std::uint16_t length = entry.Length;

    if (type == "D")
        return {K::DataArray, "Data: Array"};
    if (type == "#")
        return {K::StreamRecord, "Data: Stream record"};
    if (type == "H" && start == 0)
        return {K::AssemblerSource, "Alasm3 assembler program"};
    if (type == "a" && start == 38667)
        return {K::AssemblerSource, "Masm1 assembler program"};
    if (type == "A" && start == 39221)
        return {K::AssemblerSource, "Tasm3 assembler program"};
    if (type == "A" && start == 40872)
        return {K::AssemblerSource, "Tasm4 assembler program"};
    if (type == "I" && start == 63616 && length == 1920)
        return {K::Music, "ASC Sound Master instrument"};
    if (type == "I" && start == 49152 && length == 128)
        return {K::Music, "Super Sonic instrument"};
    if (type == "S" && start == 25000)
        return {K::Music, "Sound Tracker song"};
    if (type == "S" && start == 49152)
        return {K::Music, "ASC Sound Master song"};
    // Compares the two fields with each other, not with a fixed address: any "s" file whose start
    // equals its length matches.
    if (type == "s" && start == length)
        return {K::Music, "Digital Music instrument"};
    if (type == "F" && start == 25000)
        return {K::Music, "Sound Tracker Pro song"};
    if (type == "M" && start == 49152)
        return {K::Music, "Super Sonic song"};
    if (type == "M" && start == 38905)
        return {K::Music, "Music Design song"};
    if (type == "L" && start == 52739)
        return {K::Music, "Sound Tracker 3.0 comments"};
    if (type == "W")
        return {K::ZxWordText, "ZX-Word text file"};
    if (type == "X" && start == 38912)
        return {K::PcxImage, "ZX PCX image"};
    if (type == "Z" && start == 20553)
        return {K::Archive, "ZX ZIP 1.02 archive"};
    if (type == "R" && start == 40000)
        return {K::SaveFile, "Codes: \"Regeners\" save file"};
    return {K::Unknown, "Unknown file type [" + type + "]"};
}

// A +3 file is what its PLUS3DOS header says, in the words of a tape header; without one it is
// headerless, whatever its name.
NativeType describePlus3(const TPlus3_File& file)
{
    if (!file.HasHeader)
        return {K::Unknown, "Headerless"};
    // Empty for a header type that TapeHeaderKindText does not know; the default case writes its
    // own text with the number instead.
    std::string text = TapeHeaderKindText(file.HeaderType, file.Param1);
    switch (file.HeaderType) {
    case zx::kProgramHeader:
        return {K::BasicProgram, std::move(text)};
    case zx::kNumberArrayHeader:
    case zx::kCharacterArrayHeader:
        return {K::DataArray, std::move(text)};
    case zx::kBytesHeader:
        // The length refines only the kind; the text stays that of the header. The load address is
        // not looked at, unlike the Screen rules of describeCode.
        if (file.DataLength == zx::kScreenLength)
            return {K::Screen, std::move(text)};
        if (file.DataLength == zx::kFontLength)
            return {K::FontByLength, std::move(text)};
        return {K::MachineCode, std::move(text)};
    default:
        return {K::Unknown, "Header type " + std::to_string(file.HeaderType)};
    }
}

} // namespace

std::string TapeArrayLetter(std::uint16_t param1)
{
    // The high byte carries the array's name, with the letter's number in its low five bits. For
    // 0x8100 the byte is 0x81, and 0x81 & 0x1F is 1, so "a"; 0xC300 gives 3, so "c". 0x9B00 gives
    // 27, past "z", and goes on to the fallback below.
    const auto nameByte = static_cast<std::uint8_t>(param1 >> 8);
    const int letter = nameByte & 0x1F;
    if (letter >= 1 && letter <= 26)
        return std::string(1, static_cast<char>('a' + letter - 1));
    // One character between the quotes whatever the byte: its own ZX character where it has a
    // visible one, else the bullet with which ZX text marks a byte it cannot show.
    const std::string shown = ZxToDisplayText(std::string(1, static_cast<char>(nameByte)), mtTape);
    return shown.size() == 1 ? shown : std::string(1, zx::kDisplayBullet);
}

std::string TapeHeaderKindText(std::uint8_t headerType, std::uint16_t param1)
{
    switch (headerType) {
    case zx::kProgramHeader:
        return "Program";
    case zx::kNumberArrayHeader:
        return "Number array \"" + TapeArrayLetter(param1) + "\"";
    case zx::kCharacterArrayHeader:
        return "Character array \"" + TapeArrayLetter(param1) + "$\"";
    case zx::kBytesHeader:
        return "Bytes";
    default:
        // Empty tells the caller that the type is unknown, so it can choose its own words.
        return {};
    }
}

NativeType DescribeNativeFile(const MediaState& media, std::uint16_t index)
{
    if (index >= media.DiskCatalogue.size())
        return {};
    // Here the file is described from Plus3Files at the same index, so that list is checked as
    // well: it may be shorter than the catalogue, and an entry without a partner gets the default
    // result.
    if (media.MediaInfo.FileSystem == DiskSystem::Plus3)
        return index < media.Plus3Files.size() ? describePlus3(media.Plus3Files[index]) : NativeType{};
    const TDisk_FileHeader& entry = media.DiskCatalogue[index];
    const std::string type =
        ZxToDisplayText(std::string(1, static_cast<char>(entry.FileType)), media.MediaInfo.MediaType);
    // Only the rules on whole names and endings use the trimmed name; the entry goes along with
    // its name as stored.
    const std::string name = trimmed(entry.Name);
    if (type == "B")
        return describeBasic(entry, name);
    if (type == "C")
        return describeCode(entry, name);
    return describeOther(entry, type);
}

std::string DescribeNativeType(const MediaState& media, std::uint16_t index)
{
    return DescribeNativeFile(media, index).text;
}

} // namespace zxMedia
