/*
 * Picks the views that suit a record, from a disk file's kind or from a tape block and the block
 * before it. For tape, PreviousTapeBlock finds the neighbour that may be a header, and
 * ViewsForTapeBlock uses that header's type and length only once HeaderAnnounces accepts the pair.
 * Both choosers append the hex dump last, so their lists are never empty and the most specific
 * view stands in front.
 */
#include "ContentViews.h"

#include <algorithm>

#include "ZxFormats.h"

namespace content {

const char* ContentViewName(ContentView view)
{
    switch (view) {
    case ContentView::Basic:
        return "BASIC";
    case ContentView::Picture:
        return "Picture";
    case ContentView::FontSheet:
        return "Font";
    case ContentView::Text:
        return "Text";
    case ContentView::Hex:
        return "Hex";
    }
    return "";
}

std::vector<ContentView> ViewsForDiskFile(zxMedia::NativeKind kind)
{
    std::vector<ContentView> views;
    if (zxMedia::IsBasicProgram(kind))
        views.push_back(ContentView::Basic);
    else if (zxMedia::IsScreen(kind))
        views.push_back(ContentView::Picture);
    else if (zxMedia::IsFont(kind))
        views.push_back(ContentView::FontSheet);
    else if (zxMedia::IsText(kind))
        views.push_back(ContentView::Text);
    views.push_back(ContentView::Hex);
    return views;
}

// BlockLength counts the flag and checksum bytes while DataLength does not, hence the subtraction.
// The minimum length is tested first, so the difference cannot fall below zero.
bool HeaderAnnounces(const zxMedia::TTape_BlockDescriptor& header, const zxMedia::TTape_BlockDescriptor& block)
{
    return header.Flag == zx::kHeaderFlag && header.BlockLength == zx::kHeaderBlockLength &&
           block.BlockLength >= zx::kFlagAndChecksum &&
           header.Header.DataLength == block.BlockLength - zx::kFlagAndChecksum;
}

const zxMedia::TTape_BlockDescriptor* PreviousTapeBlock(const zxMedia::MediaState& media, std::size_t index)
{
    // The condition tests i and then lowers it, so the body runs from index - 1 down to 0, and
    // index 0 gives nullptr at once. The clamp keeps an index past the end from reading outside
    // TapeBlocks.
    for (std::size_t i = std::min(index, media.TapeBlocks.size()); i-- > 0;) {
        if (!media.TapeBlocks[i].TzxNamedBlock)
            return &media.TapeBlocks[i];
    }
    return nullptr;
}

std::size_t NextTapeBlock(const zxMedia::MediaState& media, std::size_t index)
{
    for (std::size_t i = index + 1; i < media.TapeBlocks.size(); ++i) {
        if (!media.TapeBlocks[i].TzxNamedBlock)
            return i;
    }
    return media.TapeBlocks.size();
}

std::vector<ContentView> ViewsForTapeBlock(const zxMedia::TTape_BlockDescriptor& block,
                                           const zxMedia::TTape_BlockDescriptor* previous)
{
    std::vector<ContentView> views;
    if (previous != nullptr && HeaderAnnounces(*previous, block)) {
        // HeaderAnnounces has already matched DataLength to the payload, so the length tests below
        // hold for the block itself too.
        const zxMedia::TTape_FileHeader& header = previous->Header;
        if (header.HeaderType == zx::kProgramHeader)
            views.push_back(ContentView::Basic);
        else if (header.HeaderType == zx::kBytesHeader && header.DataLength == zx::kScreenLength)
            views.push_back(ContentView::Picture);
        else if (header.HeaderType == zx::kBytesHeader && header.DataLength == zx::kFontLength)
            views.push_back(ContentView::FontSheet);
    }
    views.push_back(ContentView::Hex);
    return views;
}

} // namespace content
