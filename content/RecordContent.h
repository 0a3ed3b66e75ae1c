#pragma once
// One record of a medium as the viewer shows it: a copy of its bytes and of the catalogue fields
// that decode them, with the views that fit it. Nothing in it points into the medium, so it stays
// whole when the image is closed or another one is opened.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "BasicListing.h"
#include "ContentViews.h"
#include "Pictures.h"
#include "zxMedia.h"

namespace content {

struct RecordContent {
    std::uint8_t MediaType = 0;
    std::size_t Index = 0;
    std::string ImagePath; // the image it was read from, which a save never replaces
    std::string Name;      // Windows-1252: a file's name and type ("boot.B"), a block's header name
    std::vector<ContentView> Views;
    std::vector<std::uint8_t> Bytes; // a disk file's data, or a tape block's payload

    zxMedia::TDisk_FileHeader Entry; // a disk file's catalogue entry

    std::uint8_t Flag = 0; // a tape block's flag and stored checksum
    std::uint8_t Checksum = 0;
    bool Announced = false;           // a header block before it announces its payload
    zxMedia::TTape_FileHeader Header; // that header, or the block's own when it is one
    // A +3 file's PLUS3DOS header, whose fields are a tape header's: Header holds them, and the
    // file's bytes are read as a tape block's payload would be.
    bool Plus3Header = false;
};

// Reads record `index` of the medium from its image (reporting what stops it) and fills record.
// On failure record is left as it was.
bool ReadRecordContent(const zxMedia::MediaState& media, std::size_t index, RecordContent& record);

// The BASIC listing of a program: a disk BASIC file, or a data block that a program header announces.
BasicListing ListRecordBasic(const RecordContent& record, BasicMode mode = BasicMode::Spectrum128);

// The listing's lines, then why it stopped where it stopped early. UTF-8.
std::string BasicViewText(const RecordContent& record);
// The screen, or the font sheet.
Picture RecordPicture(const RecordContent& record, ContentView view);
std::string TextViewText(const RecordContent& record); // UTF-8
std::string HexViewText(const RecordContent& record);  // UTF-8

// The view that the record opens on: the first of its Views, but the hex dump for a file that
// its kind calls a text whose bytes are mostly not text (IsMostlyText); its Text view stays.
ContentView StartingView(const RecordContent& record);

// One line about the record, UTF-8: its size and where it lies; for BASIC the auto-start line,
// for a text its line ends, and for a tape block its flag and checksum verdict.
std::string RecordStatus(const RecordContent& record);

} // namespace content
