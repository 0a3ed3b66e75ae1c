#include "ContentViews.h"

#include <algorithm>
#include <array>

namespace content {

namespace {

constexpr std::uint8_t kHeaderFlag = 0x00;
constexpr std::uint16_t kHeaderBlockLength = 19;
constexpr std::uint8_t kProgramHeader = 0;
constexpr std::uint8_t kBytesHeader = 3;
constexpr std::uint16_t kScreenLength = 6912;

constexpr std::array<std::string_view, 3> kBasicTypes = {"Auto-bootable file", "Basic: Program", "Basic: Monoblock"};
constexpr std::array<std::string_view, 4> kScreenTypes = {"Screen image", "Art Studio 2.01 screen image",
                                                          "Art Studio 1.5c screen image", "Codes: Screen image ?"};
constexpr std::array<std::string_view, 4> kFontTypes = {"Art Studio 2.01 font", "Art Studio 1.5c font", "Font file",
                                                        "Codes: Fonts bitmap ?"};
constexpr std::array<std::string_view, 2> kTextTypes = {"Text file", "ZX-Word text file"};

template <std::size_t N>
bool isOneOf(std::string_view text, const std::array<std::string_view, N>& texts)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

} // namespace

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

std::vector<ContentView> ViewsForDiskFile(std::string_view nativeType)
{
    std::vector<ContentView> views;
    if (isOneOf(nativeType, kBasicTypes))
        views.push_back(ContentView::Basic);
    else if (isOneOf(nativeType, kScreenTypes))
        views.push_back(ContentView::Picture);
    else if (isOneOf(nativeType, kFontTypes))
        views.push_back(ContentView::FontSheet);
    else if (isOneOf(nativeType, kTextTypes))
        views.push_back(ContentView::Text);
    views.push_back(ContentView::Hex);
    return views;
}

bool HeaderAnnounces(const zxMedia::TTape_BlockDescriptor& header, const zxMedia::TTape_BlockDescriptor& block)
{
    return header.Flag == kHeaderFlag && header.BlockLength == kHeaderBlockLength && block.BlockLength >= 2 &&
           header.Header.DataLength == block.BlockLength - 2;
}

const zxMedia::TTape_BlockDescriptor* PreviousTapeBlock(const zxMedia::MediaState& media, std::size_t index)
{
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
        const zxMedia::TTape_FileHeader& header = previous->Header;
        if (header.HeaderType == kProgramHeader)
            views.push_back(ContentView::Basic);
        else if (header.HeaderType == kBytesHeader && header.DataLength == kScreenLength)
            views.push_back(ContentView::Picture);
    }
    views.push_back(ContentView::Hex);
    return views;
}

} // namespace content
