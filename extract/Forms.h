#pragma once
// The forms a record takes out of its image, as pure functions of its catalogue fields and bytes:
// raw bytes, a Hobeta file (one TR-DOS file with its catalogue fields), a TAP tape of it, and what
// the viewer shows (a PNG picture, a UTF-8 text). Nothing here reads an image or writes a file.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ContentBytes.h"
#include "ContentViews.h"
#include "RecordContent.h"
#include "zxMedia.h"

namespace extraction {

using Bytes = std::vector<std::uint8_t>;
using content::ByteSpan;

// ---- Hobeta ----

inline constexpr std::size_t kHobetaHeaderSize = 17;
inline constexpr std::size_t kHobetaSummedBytes = 15; // the checksum covers the bytes before it
inline constexpr std::size_t kMaxFileSectors = 255;   // a TR-DOS catalogue entry counts sectors in a byte

// The sum of b[i] * 257 + i over the first 15 header bytes, modulo 65536.
std::uint16_t HobetaChecksum(const std::uint8_t* header);

// The header of a TR-DOS file: name 8, type 1, start WORD, length WORD, a 0, the sector count and
// the checksum WORD, the fields as the catalogue entry holds them.
std::array<std::uint8_t, kHobetaHeaderSize> HobetaHeader(const zxMedia::TDisk_FileHeader& entry);

// The header, then the file's SectorCount whole sectors: `sectors` cut to them, or padded with
// zeros where it holds fewer.
Bytes HobetaFile(const zxMedia::TDisk_FileHeader& entry, ByteSpan sectors);

// ---- TR-DOS BASIC ----

// What a disk BASIC file holds (its bytes as the content reader gives them): the program and its
// variables, the program's length, and the auto-start line from the 0x80 0xAA mark after them.
struct DiskBasic {
    static constexpr std::uint16_t kNoAutoStart = 0x8000; // 32768 or more: none, as on tape

    ByteSpan programAndVariables;
    std::uint16_t programLength = 0; // never more than programAndVariables holds
    std::uint16_t autoStartLine = kNoAutoStart;
};
DiskBasic SplitDiskBasic(const zxMedia::TDisk_FileHeader& entry, ByteSpan fileBytes);

// ---- raw ----

// The bytes a disk file holds: its bytes as the content reader gives them, a BASIC file's program
// and variables without the mark and line that TR-DOS keeps after them.
ByteSpan DiskFileRaw(const zxMedia::TDisk_FileHeader& entry, ByteSpan fileBytes);

// The bytes of a record as the viewer holds it: the raw form of a disk file (a +3 file's bytes
// after its header, as they are) or a block's payload.
ByteSpan RecordRaw(const content::RecordContent& record);

// ---- TAP ----

// One TAP block: the length word, then the block's bytes (flag, payload, checksum) as they are.
void AppendTapBlock(Bytes& tap, ByteSpan block);
// A block of the flag and payload with its checksum computed.
void AppendTapBlock(Bytes& tap, std::uint8_t flag, ByteSpan payload);

// The 17 bytes of a tape header: type, name (10 bytes, padded with spaces), and the three words.
std::array<std::uint8_t, 17> TapeHeaderBytes(const zxMedia::TTape_FileHeader& header);

// The header that a Spectrum saving the disk file to tape writes: a Program with its auto-start
// line and program length for a BASIC file, a number or character array for a data file whose
// start word names one, Bytes with start and length for everything else.
zxMedia::TTape_FileHeader TapeHeaderForDiskFile(const zxMedia::TDisk_FileHeader& entry, ByteSpan fileBytes);

// The disk file as a tape that LOAD "" (or LOAD "" CODE) loads: the header above and the data
// block, checksums computed.
Bytes DiskFileTap(const zxMedia::TDisk_FileHeader& entry, ByteSpan fileBytes);

// ---- a tape file as a TR-DOS file ----

// The catalogue fields and data of the TR-DOS file that a tape file makes, by the convention
// TR-DOS follows: a program is 'B' with program and variables, the 0x80 0xAA mark and the
// auto-start line (Start the length of program and variables, Length the program's); an array is
// 'D' and Bytes are 'C', Start the header's first parameter. The 10-character name is cut to 8.
struct TrDosFile {
    zxMedia::TDisk_FileHeader entry;
    Bytes data;
    bool nameCut = false; // the tape name had more than 8 characters (trailing spaces aside)
};
// False when the file needs more sectors than a catalogue entry can count.
bool TrDosFileFromTape(const zxMedia::TTape_FileHeader& header, ByteSpan payload, TrDosFile& file);

// The TR-DOS type letter of a tape header's kind: 'B', 'D' or 'C'.
std::uint8_t TrDosTypeForTape(std::uint8_t headerType);

// ---- a +3 file ----

// The most data a tape block holds: its length word counts the flag and the checksum too.
inline constexpr std::size_t kMaxTapeData = 0xFFFF - 2;

// The tape header that a +3 file's PLUS3DOS header stands for: its type, its two parameters, and
// as its length the bytes the file holds. A type that no tape header has is Bytes with its start;
// a file without a header is Bytes at 0 of its length, for a LOAD "" CODE that gives the address.
// The name is the +3 name "NAME.EXT" where it fits in the tape's 10 characters, and NAME alone
// (never cut) where it does not; the user area stays behind, as a tape has none.
zxMedia::TTape_FileHeader TapeHeaderForPlus3File(const zxMedia::TPlus3_File& file, ByteSpan fileBytes);

// The +3 file as a tape that LOAD "" (or LOAD "" CODE) loads: the header above and the data
// block, checksums computed. False when the bytes are more than a tape block holds.
bool Plus3FileTap(const zxMedia::TPlus3_File& file, ByteSpan fileBytes, Bytes& tap);

// The TR-DOS file that TR-DOS would save of the same tape file (TrDosFileFromTape): 'B', 'D' or
// 'C' from the header's type, named by the 8 characters of the +3 name, its extension left out.
// False when it needs more sectors than a catalogue entry can count.
bool TrDosFileFromPlus3(const zxMedia::TPlus3_File& file, ByteSpan fileBytes, TrDosFile& made);

// ---- what the viewer shows ----

// The picture of a screen or font view as a PNG; false with the reason when it cannot be made.
bool RecordPng(const content::RecordContent& record, content::ContentView view, Bytes& png, std::string& problem);

// The text of a BASIC, text or hex view, UTF-8, as the viewer shows it.
std::string RecordText(const content::RecordContent& record, content::ContentView view);

} // namespace extraction
