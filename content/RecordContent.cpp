/*
 * Reads one tape block or disk file into a RecordContent and makes the views' texts, pictures and
 * status line from it. ReadRecordContent must come first: it gathers the bytes, the name, the
 * fitting views and the header or catalogue values that belong to them. The other public functions
 * work from that record alone, without going back to the medium, and ListRecordBasic decides for
 * both the BASIC view and the status which values describe the program.
 */
#include "RecordContent.h"

#include <algorithm>
#include <cstdio>

#include "ContentReader.h"
#include "HexView.h"
#include "TapeChecksum.h"
#include "TextView.h"

namespace content {

namespace {

std::string withoutTrailingSpaces(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

bool has(const RecordContent& record, ContentView view)
{
    return std::find(record.Views.begin(), record.Views.end(), view) != record.Views.end();
}

std::string bytesText(std::size_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

// Why a disk BASIC file holds more bytes than its Length, the size the catalogue shows: the
// variables after the program, and the mark and auto-start line that TR-DOS stores after both.
std::string diskBasicParts(const RecordContent& record)
{
    constexpr std::size_t trailer = 4;
    const std::vector<std::uint8_t>& bytes = record.Bytes;
    const std::size_t length = record.Entry.Length;
    // A file of exactly its Length needs no explanation and gets an empty string.
    if (bytes.size() <= length)
        return bytes.size() < length ? ": only part of the program's " + std::to_string(length) : std::string();
    bool marked = false;
    // The mark counts only where its four bytes end the file exactly, which also keeps both byte
    // reads inside the vector. Start and Length may be equal; the same place is then merely tested
    // twice.
    for (const std::size_t mark : {std::size_t{record.Entry.Start}, length}) {
        if (mark >= length && mark + trailer == bytes.size() && bytes[mark] == 0x80 && bytes[mark + 1] == 0xAA)
            marked = true;
    }
    // With Length 100, Start 120 and 124 bytes ending in the trailer, this leaves 124 - 100 - 4 =
    // 20 bytes of variables. A mark is accepted only at or after Length, so the subtraction cannot
    // wrap.
    const std::size_t variables = bytes.size() - length - (marked ? trailer : 0);
    std::string parts = ": the program's " + std::to_string(length);
    if (variables > 0)
        parts += (marked ? ", " : " and ") + std::to_string(variables) + " of variables";
    if (marked)
        parts += " and the 4-byte auto-start trailer (0x80 0xAA, then the line)";
    return parts;
}

bool readDiskRecord(const zxMedia::MediaState& media, std::size_t index, RecordContent& record)
{
    if (!ContentReader::ReadDiskFile(media, index, record.Bytes))
        return false;
    const zxMedia::TDisk_FileHeader& entry = media.DiskCatalogue[index];
    record.Entry = entry;
    // The index is checked against Plus3Files as well, since that is a separate list from
    // DiskCatalogue; a file without an entry there is named from its catalogue entry instead.
    if (media.MediaInfo.FileSystem == zxMedia::DiskSystem::Plus3 && index < media.Plus3Files.size()) {
        const zxMedia::TPlus3_File& file = media.Plus3Files[index];
        record.Name = zxMedia::ZxToDisplayText(zxMedia::Plus3FileName(file), zxMedia::mtDisk);
        // This flag later makes ListRecordBasic read the program by the header values copied
        // below, not by the catalogue's Start and Length.
        record.Plus3Header = file.HasHeader;
        record.Header.HeaderType = file.HeaderType;
        record.Header.DataLength = file.DataLength;
        record.Header.Param1 = file.Param1;
        record.Header.Param2 = file.Param2;
    } else {
        // The padding goes before the type is appended, or it would stand between the name and the
        // dot.
        record.Name = withoutTrailingSpaces(zxMedia::ZxToDisplayText(entry.Name, zxMedia::mtDisk)) + "." +
                      zxMedia::ZxToDisplayText(std::string(1, static_cast<char>(entry.FileType)), zxMedia::mtDisk);
    }
    record.Views = ViewsForDiskFile(zxMedia::DescribeNativeFile(media, static_cast<std::uint16_t>(index)).kind);
    return true;
}

bool readTapeRecord(const zxMedia::MediaState& media, std::size_t index, RecordContent& record)
{
    ContentReader::TapeBlockBytes block;
    if (!ContentReader::ReadTapeBlock(media, index, block))
        return false;
    const zxMedia::TTape_BlockDescriptor& descriptor = media.TapeBlocks[index];
    const zxMedia::TTape_BlockDescriptor* previous = PreviousTapeBlock(media, index);
    record.Bytes = std::move(block.Payload);
    record.Flag = block.Flag;
    record.Checksum = block.Checksum;
    // HeaderAnnounces takes a reference, so the null test has to come first. Announced is
    // therefore true only with a previous block, which lets the next line dereference it.
    record.Announced = previous != nullptr && HeaderAnnounces(*previous, descriptor);
    // An announced data block takes on its header's name and parameters; any other block keeps
    // those of its own descriptor.
    record.Header = record.Announced ? previous->Header : descriptor.Header;
    record.Name = withoutTrailingSpaces(zxMedia::ZxToDisplayText(record.Header.Name, zxMedia::mtTape));
    record.Views = ViewsForTapeBlock(descriptor, previous);
    return true;
}

} // namespace

// Fills a local record and moves it out only on success, so a failed read leaves the caller's
// record as it was. Any medium that is not a tape takes the disk path.
bool ReadRecordContent(const zxMedia::MediaState& media, std::size_t index, RecordContent& record)
{
    RecordContent read;
    read.MediaType = media.MediaInfo.MediaType;
    read.Index = index;
    read.ImagePath = media.FileInfo.FileName;
    const bool ok =
        read.MediaType == zxMedia::mtTape ? readTapeRecord(media, index, read) : readDiskRecord(media, index, read);
    if (ok)
        record = std::move(read);
    return ok;
}

BasicListing ListRecordBasic(const RecordContent& record, BasicMode mode)
{
    // A +3 file with a header goes the tape way, its program length and auto-start line being in
    // Param2 and Param1. Other disk files are listed by the catalogue's Start and Length.
    if (record.MediaType == zxMedia::mtTape || record.Plus3Header)
        return ListTapeBasic(record.Bytes, record.Header.Param1, record.Header.Param2, mode);
    return ListDiskBasic(record.Bytes, record.Entry.Start, record.Entry.Length, mode);
}

std::string BasicViewText(const RecordContent& record)
{
    const BasicListing listing = ListRecordBasic(record);
    std::string text = FormatBasicListing(listing);
    const std::string stop = DescribeBasicStop(listing);
    // A blank line sets the stop sentence apart from the listing; when no line could be listed,
    // the sentence stands alone.
    if (!stop.empty())
        text += (text.empty() ? "" : "\n") + stop + "\n";
    return text;
}

Picture RecordPicture(const RecordContent& record, ContentView view)
{
    // Any view other than FontSheet is decoded as a screen, so the caller has to ask for a view
    // that the record offers.
    return view == ContentView::FontSheet ? DecodeFontSheet(record.Bytes) : DecodeScreen(record.Bytes);
}

std::string TextViewText(const RecordContent& record) { return DecodeText(record.Bytes).text; }

std::string HexViewText(const RecordContent& record) { return HexDump(record.Bytes); }

// The first view is the most specific one, but a text file whose bytes are not mostly text opens
// as hex. Its Text view stays in Views and can still be chosen.
ContentView StartingView(const RecordContent& record)
{
    if (record.Views.empty())
        return ContentView::Hex;
    const ContentView first = record.Views.front();
    if (first == ContentView::Text && !IsMostlyText(record.Bytes))
        return ContentView::Hex;
    return first;
}

std::string RecordStatus(const RecordContent& record)
{
    std::string status;
    if (record.MediaType == zxMedia::mtTape) {
        status = "Block " + std::to_string(record.Index) + ": flag " + std::to_string(record.Flag) + ", " +
                 bytesText(record.Bytes.size()) + ". " +
                 DescribeChecksum(CheckTapeBlock(record.Flag, record.Bytes, record.Checksum));
    } else {
        // Precision pads with zeros, so track 5 and sector 3 show as 005:03.
        char where[16];
        std::snprintf(where, sizeof where, "%.3u:%.2u", static_cast<unsigned>(record.Entry.FirstTrack),
                      static_cast<unsigned>(record.Entry.FirstSector));
        status = "File " + std::to_string(record.Index) + ": " + bytesText(record.Bytes.size()) + " from " + where;
        if (record.Entry.FileType == 'B')
            status += diskBasicParts(record);
    }
    // The program is listed again just for its auto-start line, so the status follows the same
    // rules as the BASIC view.
    if (has(record, ContentView::Basic)) {
        const BasicListing listing = ListRecordBasic(record);
        status +=
            listing.autoStart ? ". Auto-start line " + std::to_string(*listing.autoStart) : ". No auto-start line";
    }
    if (has(record, ContentView::Text))
        status += std::string(". Line ends: ") + LineEndsName(DecodeText(record.Bytes).lineEnds);
    return status;
}

} // namespace content
