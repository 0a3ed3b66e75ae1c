/*
 * Converts a file's bytes and catalogue fields between storage formats in memory: TR-DOS and +3
 * files into TAP tapes, tape and +3 files into TR-DOS files, TR-DOS files into Hobeta. The tape
 * header is the common middle step: a disk file is first described as a TTape_FileHeader, which is
 * then serialized with its data as two TAP blocks or, for a +3 file, can also feed the
 * tape-to-TR-DOS conversion. SplitDiskBasic decides where a BASIC file's contents end, and both
 * the raw and the tape forms rely on it. No state is kept between calls.
 */
#include "Forms.h"

#include <algorithm>

#include "PngPicture.h"
#include "TapeChecksum.h"
#include "ZxFormats.h"

namespace extraction {

namespace {

void putWord(std::uint8_t* at, std::uint16_t value)
{
    at[0] = static_cast<std::uint8_t>(value & 0xFF);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

// Reads low byte first, without a bounds check: the caller must know that at + 1 lies inside the
// span.
std::uint16_t wordAt(ByteSpan bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

void appendWord(Bytes& bytes, std::uint16_t value)
{
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

// The name bytes of a field of `width`: as many as there are, then spaces.
void putName(std::uint8_t* at, std::string_view name, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i)
        at[i] = i < name.size() ? static_cast<std::uint8_t>(name[i]) : static_cast<std::uint8_t>(' ');
}

// The bytes of a CP/M name's field without the spaces that pad it.
std::string trimmed(std::string text)
{
    // NULs go as well as spaces, but only from the end; a field of nothing else comes back empty.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.pop_back();
    return text;
}

constexpr std::uint8_t kDataType = 'D'; // a TR-DOS data file: an array as tape saves it

// A tape header's first parameter names an array in its high byte: 100xxxxx for a number array,
// 110xxxxx for a character array, the low bits a letter a to z.
constexpr std::uint8_t kArrayNameKind = 0xE0;
constexpr std::uint8_t kNumberArrayName = 0x80;
constexpr std::uint8_t kCharacterArrayName = 0xC0;
constexpr std::uint8_t kLetterBits = 0x1F;
constexpr std::uint8_t kLetters = 26;

// What a Bytes or array header's unused second parameter holds when the ROM saves one.
constexpr std::uint16_t kUnusedParameter = 0x8000;

} // namespace

// Multiplying by 257 adds a byte to both halves of the word. Fifteen zero bytes give 0 + 1 + ... +
// 14 = 105, and the largest sum, 983130, fits in unsigned before it is cut to 16 bits.
std::uint16_t HobetaChecksum(const std::uint8_t* header)
{
    unsigned sum = 0;
    for (unsigned i = 0; i < kHobetaSummedBytes; ++i)
        sum += header[i] * 257u + i;
    return static_cast<std::uint16_t>(sum & 0xFFFF);
}

std::array<std::uint8_t, kHobetaHeaderSize> HobetaHeader(const zxMedia::TDisk_FileHeader& entry)
{
    std::array<std::uint8_t, kHobetaHeaderSize> header{};
    putName(header.data(), entry.Name, zx::kEntryNameLength);
    header[8] = entry.FileType;
    putWord(&header[9], entry.Start);
    putWord(&header[11], entry.Length);
    header[13] = 0;
    header[14] = entry.SectorCount;
    // Must come last: the checksum sums bytes 0 to 14, so each of them has to be in place already.
    putWord(&header[15], HobetaChecksum(header.data()));
    return header;
}

Bytes HobetaFile(const zxMedia::TDisk_FileHeader& entry, ByteSpan sectors)
{
    const auto header = HobetaHeader(entry);
    Bytes file(header.begin(), header.end());
    const std::size_t whole = std::size_t{entry.SectorCount} * zx::kSectorSize;
    const ByteSpan kept = sectors.first(whole);
    file.insert(file.end(), kept.data, kept.data + kept.size);
    // Fills up with zeros when fewer sectors were kept, so that the size agrees with the count in
    // the header: 3 sectors of 256 bytes make 17 + 768 = 785 bytes.
    file.resize(kHobetaHeaderSize + whole, 0);
    return file;
}

// With Start 120 and Length 100, a mark at offset 120 gives 120 bytes of program and variables, a
// program of 100, and the line from offsets 122 and 123. Without a mark at either place, the bytes
// stay whole and the line stays kNoAutoStart.
DiskBasic SplitDiskBasic(const zxMedia::TDisk_FileHeader& entry, ByteSpan fileBytes)
{
    DiskBasic basic;
    basic.programAndVariables = fileBytes;
    // The mark after the variables, where the listing looks for it: at Start, then at Length.
    for (const std::size_t mark : {std::size_t{entry.Start}, std::size_t{entry.Length}}) {
        // The size test comes first, so that neither the mark nor the line behind it is read past
        // the end.
        if (mark + zx::kBasicTrailerLength <= fileBytes.size && fileBytes[mark] == zx::kBasicMark0 &&
            fileBytes[mark + 1] == zx::kBasicMark1) {
            basic.programAndVariables = fileBytes.first(mark);
            basic.autoStartLine = wordAt(fileBytes, mark + 2);
            break;
        }
    }
    // Length comes from the catalogue and can exceed what the file holds; the cap keeps the
    // program within its own bytes.
    basic.programLength =
        static_cast<std::uint16_t>(std::min<std::size_t>(entry.Length, basic.programAndVariables.size));
    return basic;
}

ByteSpan DiskFileRaw(const zxMedia::TDisk_FileHeader& entry, ByteSpan fileBytes)
{
    if (entry.FileType == zx::kBasicType)
        return SplitDiskBasic(entry, fileBytes).programAndVariables;
    return fileBytes;
}

ByteSpan RecordRaw(const content::RecordContent& record)
{
    // A +3 program's bytes end with its variables: TR-DOS's mark and line are never behind them.
    if (record.MediaType == zxMedia::mtDisk && !record.Plus3Header)
        return DiskFileRaw(record.Entry, record.Bytes);
    return record.Bytes;
}

// The length word has 16 bits and the size is not checked here, so the caller must keep the block
// within 65535 bytes.
void AppendTapBlock(Bytes& tap, ByteSpan block)
{
    appendWord(tap, static_cast<std::uint16_t>(block.size));
    tap.insert(tap.end(), block.data, block.data + block.size);
}

void AppendTapBlock(Bytes& tap, std::uint8_t flag, ByteSpan payload)
{
    // The length word counts the flag and checksum but not itself: a 17-byte header is announced
    // as 19.
    appendWord(tap, static_cast<std::uint16_t>(payload.size + zx::kFlagAndChecksum));
    tap.push_back(flag);
    tap.insert(tap.end(), payload.data, payload.data + payload.size);
    tap.push_back(content::TapeChecksum(flag, payload));
}

namespace {

// A tape of one file: its header block and its data block, checksums computed.
Bytes tapOf(ByteSpan header, ByteSpan data)
{
    Bytes tap;
    // Each block adds its length word, flag and checksum: a 17-byte header and 100 bytes of data
    // take 2 * 4 + 117 = 125 bytes.
    tap.reserve(2 * (2 + zx::kFlagAndChecksum) + header.size + data.size);
    AppendTapBlock(tap, zx::kHeaderFlag, header);
    AppendTapBlock(tap, zx::kDataFlag, data);
    return tap;
}

} // namespace

std::array<std::uint8_t, 17> TapeHeaderBytes(const zxMedia::TTape_FileHeader& header)
{
    std::array<std::uint8_t, 17> bytes{};
    bytes[0] = header.HeaderType;
    putName(&bytes[1], header.Name.view(), zx::kTapeNameLength);
    putWord(&bytes[11], header.DataLength);
    putWord(&bytes[13], header.Param1);
    putWord(&bytes[15], header.Param2);
    return bytes;
}

// For BASIC, DataLength leaves out the mark and the line, since the line travels in Param1
// instead. Other files keep their full length, with Start in Param1.
zxMedia::TTape_FileHeader TapeHeaderForDiskFile(const zxMedia::TDisk_FileHeader& entry, ByteSpan fileBytes)
{
    zxMedia::TTape_FileHeader header;
    header.Name = std::string_view(entry.Name).substr(0, zx::kEntryNameLength);
    if (entry.FileType == zx::kBasicType) {
        const DiskBasic basic = SplitDiskBasic(entry, fileBytes);
        header.HeaderType = zx::kProgramHeader;
        header.DataLength = static_cast<std::uint16_t>(basic.programAndVariables.size);
        header.Param1 = basic.autoStartLine;
        header.Param2 = basic.programLength;
        return header;
    }
    header.HeaderType = zx::kBytesHeader;
    header.DataLength = static_cast<std::uint16_t>(fileBytes.size);
    header.Param1 = entry.Start;
    header.Param2 = kUnusedParameter;
    // Only the header type changes here. A Start of 0x8100 has the high byte 0x81, letter 1 and
    // the number array pattern; 0xC2 is character array b. Letters 0 and 27 to 31, or another
    // pattern such as 0xA1, leave the file as Bytes.
    if (entry.FileType == kDataType) {
        const auto name = static_cast<std::uint8_t>(entry.Start >> 8);
        const auto letter = static_cast<std::uint8_t>(name & kLetterBits);
        if (letter >= 1 && letter <= kLetters) {
            if ((name & kArrayNameKind) == kNumberArrayName)
                header.HeaderType = zx::kNumberArrayHeader;
            else if ((name & kArrayNameKind) == kCharacterArrayName)
                header.HeaderType = zx::kCharacterArrayHeader;
        }
    }
    return header;
}

Bytes DiskFileTap(const zxMedia::TDisk_FileHeader& entry, ByteSpan fileBytes)
{
    const zxMedia::TTape_FileHeader header = TapeHeaderForDiskFile(entry, fileBytes);
    const auto headerBytes = TapeHeaderBytes(header);
    // Cutting to DataLength keeps the block in step with its header and drops the BASIC trailer,
    // which lies behind the program and variables.
    return tapOf(ByteSpan(headerBytes.data(), headerBytes.size()), fileBytes.first(header.DataLength));
}

std::uint8_t TrDosTypeForTape(std::uint8_t headerType)
{
    switch (headerType) {
    case zx::kProgramHeader:
        return zx::kBasicType;
    case zx::kNumberArrayHeader:
    case zx::kCharacterArrayHeader:
        return kDataType;
    default:
        return 'C';
    }
}

// The result is built in a local and moved out at the end, so a refusal leaves the caller's file
// untouched.
bool TrDosFileFromTape(const zxMedia::TTape_FileHeader& header, ByteSpan payload, TrDosFile& file)
{
    TrDosFile made;
    const std::string_view name = header.Name.view();
    made.entry.Name = std::string(name.substr(0, zx::kEntryNameLength));
    made.entry.Name.resize(zx::kEntryNameLength, ' ');
    // Padding does not count as a cut: "LONGNAME" followed by two spaces loses nothing, while
    // "LONGNAME12" sets the flag.
    made.nameCut = name.size() > std::size_t{zx::kEntryNameLength} &&
                   name.find_first_not_of(' ', zx::kEntryNameLength) != std::string_view::npos;
    made.entry.FileType = TrDosTypeForTape(header.HeaderType);
    made.data.assign(payload.data, payload.data + payload.size);
    if (made.entry.FileType == zx::kBasicType) {
        // Start is where the mark lands, which is the first place SplitDiskBasic looks for it.
        made.entry.Start = static_cast<std::uint16_t>(payload.size);
        made.entry.Length = header.Param2;
        made.data.push_back(zx::kBasicMark0);
        made.data.push_back(zx::kBasicMark1);
        appendWord(made.data, header.Param1);
    } else {
        made.entry.Start = header.Param1;
        made.entry.Length = static_cast<std::uint16_t>(payload.size);
    }
    // Rounds up, after the BASIC trailer was added: a 254-byte program becomes 258 bytes and takes
    // 2 sectors of 256. Empty Bytes data takes 0.
    const std::size_t sectors = (made.data.size() + zx::kSectorSize - 1) / zx::kSectorSize;
    if (sectors > kMaxFileSectors || payload.size > 0xFFFF)
        return false;
    made.entry.SectorCount = static_cast<std::uint8_t>(sectors);
    file = std::move(made);
    return true;
}

zxMedia::TTape_FileHeader TapeHeaderForPlus3File(const zxMedia::TPlus3_File& file, ByteSpan fileBytes)
{
    zxMedia::TTape_FileHeader header;
    const std::string name = trimmed(file.Name);
    const std::string extension = trimmed(file.Extension);
    const std::string whole = extension.empty() ? name : name + "." + extension;
    // "GAME.BAS" fits and stays whole; "LONGNAME.BAS" has 12 characters, so only "LONGNAME" is
    // used.
    header.Name = whole.size() <= std::size_t{zx::kTapeNameLength} ? whole : name;
    // Capped rather than wrapped for oversized files, which both callers here refuse by the real
    // byte count.
    header.DataLength = static_cast<std::uint16_t>(std::min<std::size_t>(fileBytes.size, 0xFFFF));
    if (file.HasHeader && file.HeaderType <= zx::kBytesHeader) {
        header.HeaderType = file.HeaderType;
        header.Param1 = file.Param1;
        header.Param2 = file.Param2;
        // For a program Param2 is its length without variables, which must not run past the data;
        // for other types it is passed on as it is.
        if (file.HeaderType == zx::kProgramHeader)
            header.Param2 = std::min(header.Param2, header.DataLength);
    } else {
        header.HeaderType = zx::kBytesHeader;
        header.Param1 = file.HasHeader ? file.Param1 : 0;
        header.Param2 = kUnusedParameter;
    }
    return header;
}

bool Plus3FileTap(const zxMedia::TPlus3_File& file, ByteSpan fileBytes, Bytes& tap)
{
    // Checked before anything is built, so the length word cannot wrap and tap is left alone on
    // failure.
    if (fileBytes.size > kMaxTapeData)
        return false;
    const auto headerBytes = TapeHeaderBytes(TapeHeaderForPlus3File(file, fileBytes));
    tap = tapOf(ByteSpan(headerBytes.data(), headerBytes.size()), fileBytes);
    return true;
}

bool TrDosFileFromPlus3(const zxMedia::TPlus3_File& file, ByteSpan fileBytes, TrDosFile& made)
{
    if (!TrDosFileFromTape(TapeHeaderForPlus3File(file, fileBytes), fileBytes, made))
        return false;
    // The tape header may carry the extension: "LOADER.BAS" has 10 characters, so the tape
    // conversion cuts it to "LOADER.B" and sets nameCut. Both are overwritten here, giving
    // "LOADER" padded to 8 and no warning about a cut.
    made.entry.Name = file.Name.substr(0, zx::kEntryNameLength);
    made.entry.Name.resize(zx::kEntryNameLength, ' ');
    made.nameCut = false;
    return true;
}

bool RecordPng(const content::RecordContent& record, content::ContentView view, Bytes& png, std::string& problem)
{
    std::string bytes;
    if (!EncodePng(content::RecordPicture(record, view), bytes, problem))
        return false;
    // Reached only after a successful encoding, so a failure leaves png as it was and the reason
    // in problem.
    png.assign(bytes.begin(), bytes.end());
    return true;
}

std::string RecordText(const content::RecordContent& record, content::ContentView view)
{
    switch (view) {
    case content::ContentView::Basic:
        return content::BasicViewText(record);
    case content::ContentView::Text:
        return content::TextViewText(record);
    // A view other than Basic and Text, pictures included, falls back to the hex dump.
    default:
        return content::HexViewText(record);
    }
}

} // namespace extraction
