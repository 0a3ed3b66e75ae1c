#pragma once
// Which views fit a record: BASIC for programs, the picture for screens, the font sheet for
// fonts, the text for texts, and the hex dump for everything, in that order (the viewer's tabs).
#include <vector>

#include "NativeTypes.h"
#include "zxMedia.h"

namespace content {

enum class ContentView { Basic, Picture, FontSheet, Text, Hex };

// "BASIC", "Picture", "Font", "Text" or "Hex".
const char* ContentViewName(ContentView view);

// A disk file by its native kind (DescribeNativeFile), so that the views follow the same rules as
// the Type column: BASIC for a BASIC program, the picture for a screen, the sheet for a font,
// the text for a text file and ZX-Word's.
std::vector<ContentView> ViewsForDiskFile(zxMedia::NativeKind kind);

// True when the header block announces the block's payload: a decoded header whose length is the
// block's payload length. The header's parameters then belong to the block.
bool HeaderAnnounces(const zxMedia::TTape_BlockDescriptor& header, const zxMedia::TTape_BlockDescriptor& block);

// The tape block before or after block `index` that may be its header or its data: the nearest
// one that is a tape block, passing over TZX blocks without tape data (a pause or a text between
// a header and its data, as the tape's file count passes over them). nullptr where there is none.
const zxMedia::TTape_BlockDescriptor* PreviousTapeBlock(const zxMedia::MediaState& media, std::size_t index);
std::size_t NextTapeBlock(const zxMedia::MediaState& media, std::size_t index); // TapeBlocks.size() if none

// A tape block and the block before it (nullptr for the first). A data block belongs to the
// header before it when that header announces its payload length; a program's data block gets
// BASIC, a Bytes block of 6912 bytes the picture and one of 768 bytes the font sheet, as a disk
// file of those lengths gets them. A header block itself, or a block without one, gets the hex
// dump alone.
std::vector<ContentView> ViewsForTapeBlock(const zxMedia::TTape_BlockDescriptor& block,
                                           const zxMedia::TTape_BlockDescriptor* previous);

} // namespace content
