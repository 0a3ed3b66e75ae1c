// The TZX loader: a tape of typed blocks. The blocks that carry Spectrum data become tape blocks
// as TAP's do; every other block is walked by its own length rule and named in its row.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "LittleEndian.h"
#include "MediaInternal.h"
#include "ZxFormats.h"
#include "zxMedia.h"

namespace zxMedia {

using namespace detail;

namespace {

constexpr std::string_view kTzxSignature = "ZXTape!\x1A";
constexpr std::int64_t kTzxHeaderSize = 10; // the signature and the version's two bytes

// The lowest block ID of the format: no block below it was ever defined, so neither is its length.
constexpr std::uint8_t kFirstBlockId = 0x10;
constexpr std::uint8_t kArchiveInfoId = 0x32;
constexpr std::size_t kLongestFixedPart = 20; // custom info: 16 characters and a DWORD
constexpr std::uint16_t kLongestTapeBlock = std::numeric_limits<std::uint16_t>::max();

// How a block's body is measured: a fixed part, then a count read from it at countAt, in
// countWidth bytes (0: no count), times unit bytes.
struct LengthRule {
    std::uint8_t fixed;
    std::uint8_t countAt;
    std::uint8_t countWidth;
    std::uint8_t unit;
};

struct BlockRule {
    std::uint8_t id;
    LengthRule rule;
};

// clang-format off
constexpr BlockRule kBlockRules[] = {
    {0x10, {4, 2, 2, 1}},   // standard speed data: pause, length, data
    {0x11, {18, 15, 3, 1}}, // turbo speed data: timings, used bits, pause, 24-bit length, data
    {0x12, {4, 0, 0, 0}},   // pure tone
    {0x13, {1, 0, 1, 2}},   // pulse sequence: count, pulse lengths
    {0x14, {10, 7, 3, 1}},  // pure data: timings, used bits, pause, 24-bit length, data
    {0x15, {8, 5, 3, 1}},   // direct recording
    {0x20, {2, 0, 0, 0}},   // pause or stop the tape
    {0x21, {1, 0, 1, 1}},   // group start: name length, name
    {0x22, {0, 0, 0, 0}},   // group end
    {0x23, {2, 0, 0, 0}},   // jump to block
    {0x24, {2, 0, 0, 0}},   // loop start
    {0x25, {0, 0, 0, 0}},   // loop end
    {0x26, {2, 0, 2, 2}},   // call sequence: count, block offsets
    {0x27, {0, 0, 0, 0}},   // return from sequence
    {0x28, {2, 0, 2, 1}},   // select block
    {0x30, {1, 0, 1, 1}},   // text description: length, text
    {0x31, {2, 1, 1, 1}},   // message: seconds, length, text
    {0x32, {2, 0, 2, 1}},   // archive info
    {0x33, {1, 0, 1, 3}},   // hardware type: count, triples
    {0x34, {8, 0, 0, 0}},   // emulation info
    {0x35, {20, 16, 4, 1}}, // custom info: 16 characters of id, length, data
    {0x40, {4, 1, 3, 1}},   // snapshot: type, 24-bit length, data
    {0x5A, {9, 0, 0, 0}},   // glue: the header of a tape joined on
};
// clang-format on

// C64 data, CSW and generalized data, stop in 48K mode, signal level, and every block of a later
// version begin with a DWORD of the length of what follows it.
constexpr LengthRule kDwordRule{4, 0, 4, 1};

bool lengthRule(std::uint8_t id, LengthRule& rule)
{
    for (const BlockRule& known : kBlockRules) {
        if (known.id == id) {
            rule = known.rule;
            return true;
        }
    }
    if (id < kFirstBlockId)
        return false;
    rule = kDwordRule;
    return true;
}

std::uint32_t countAt(const std::uint8_t* fixed, const LengthRule& rule)
{
    std::uint32_t value = 0;
    for (int i = rule.countWidth; i-- > 0;)
        value = (value << 8) | fixed[rule.countAt + i];
    return value;
}

std::string hexId(std::uint8_t id)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(id));
    return text;
}

std::string where(std::uint8_t id, std::int64_t offset)
{
    return "ID " + hexId(id) + " at offset " + std::to_string(offset);
}

// A text of the tape as a row shows it on one line: control bytes as spaces, no blanks around it.
std::string lineText(const std::uint8_t* bytes, std::size_t count)
{
    std::string text;
    text.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        text += bytes[i] < 0x20 || bytes[i] == 0x7F ? ' ' : static_cast<char>(bytes[i]);
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The bytes hold count bytes: the length rule measured the block's body so.
std::string quotedText(const char* kind, const std::uint8_t* bytes, std::size_t count)
{
    return std::string(kind) + " \"" + lineText(bytes, count) + "\"";
}

std::string dataText(const char* kind, std::uint32_t length)
{
    return std::string(kind) + ", " + std::to_string(length) + " bytes";
}

std::int16_t signedWord(std::uint16_t bits)
{
    return static_cast<std::int16_t>(bits >= 0x8000 ? bits - 0x10000 : bits);
}

// The names of the blocks whose rows say nothing of their contents: derived from the ID when a
// row is shown, so that such a block holds no text of its own.
const char* fixedBlockName(std::uint8_t id)
{
    switch (id) {
    case 0x12:
        return "Pure tone";
    case 0x13:
        return "Pulse sequence";
    case 0x15:
        return "Direct recording";
    case 0x16:
        return "C64 ROM data";
    case 0x17:
        return "C64 turbo data";
    case 0x18:
        return "CSW recording";
    case 0x19:
        return "Generalized data";
    case 0x22:
        return "Group end";
    case 0x25:
        return "Loop end";
    case 0x26:
        return "Call sequence";
    case 0x27:
        return "Return from sequence";
    case 0x28:
        return "Select block";
    case 0x2A:
        return "Stop the tape in 48K mode";
    case 0x2B:
        return "Set signal level";
    case 0x32:
        return "Archive info";
    case 0x33:
        return "Hardware type";
    case 0x34:
        return "Emulation info";
    case 0x40:
        return "Snapshot";
    case 0x5A:
        return "Glue";
    default:
        return nullptr;
    }
}

bool knownId(std::uint8_t id)
{
    for (const BlockRule& known : kBlockRules) {
        if (known.id == id)
            return true;
    }
    // Known to have a DWORD of its length, and a fixed name.
    return fixedBlockName(id) != nullptr;
}

// The row text of a block that says something of its contents, from its fixed part and, for the
// blocks whose text follows it, its whole body. Empty for the others.
std::string blockText(std::uint8_t id, const std::uint8_t* fixed, const std::vector<std::uint8_t>& body)
{
    switch (id) {
    case 0x20: {
        const std::uint16_t ms = veltrane::LittleEndianRecord<2>::inside(fixed).u16<0>();
        return ms == 0 ? std::string("Stop the tape") : "Pause " + std::to_string(ms) + " ms";
    }
    case 0x21:
        return quotedText("Group start", body.data() + 1, fixed[0]);
    case 0x23: {
        const int jump = signedWord(veltrane::LittleEndianRecord<2>::inside(fixed).u16<0>());
        return "Jump to block " + std::string(jump > 0 ? "+" : "") + std::to_string(jump);
    }
    case 0x24:
        return "Loop start, " + std::to_string(veltrane::LittleEndianRecord<2>::inside(fixed).u16<0>()) + " times";
    case 0x30:
        return quotedText("Text", body.data() + 1, fixed[0]);
    case 0x31:
        return quotedText("Message", body.data() + 2, fixed[1]);
    case 0x35:
        return quotedText("Custom info", fixed, 16);
    default:
        return {};
    }
}

// The texts of an archive info block: a count, then per text its id, its length and its bytes.
// A text that runs past the block ends the list.
std::vector<std::pair<std::uint8_t, std::string>> archiveTexts(const std::vector<std::uint8_t>& body)
{
    std::vector<std::pair<std::uint8_t, std::string>> texts;
    std::size_t at = 2;
    if (at >= body.size())
        return texts;
    const int count = body[at++];
    for (int i = 0; i < count && at + 2 <= body.size(); ++i) {
        const std::uint8_t textId = body[at];
        const std::size_t length = body[at + 1];
        at += 2;
        if (length > body.size() - at)
            break;
        texts.emplace_back(textId, lineText(body.data() + at, length));
        at += length;
    }
    return texts;
}

bool seekTo(FileStreaming::FileStreamRef& stream, std::int64_t position)
{
    return FileStreaming::SeekFileStream(stream, static_cast<std::int32_t>(position));
}

// The whole body of a block, which the length rule has found to lie inside the file.
bool readBody(FileStreaming::FileStreamRef& stream, std::int64_t bodyStart, std::int64_t bodyLength,
              std::vector<std::uint8_t>& body)
{
    body.resize(static_cast<std::size_t>(bodyLength));
    return seekTo(stream, bodyStart) &&
           FileStreaming::ReadFileStream(stream, body.data(), static_cast<std::int32_t>(bodyLength));
}

// Reads a data block's flag, header and checksum as a TAP block of that length is read.
bool readDataBlock(FileStreaming::FileStreamRef& stream, std::int64_t dataStart, std::uint16_t length,
                   TTape_BlockDescriptor& block)
{
    std::uint8_t bytes[zx::kHeaderBlockLength];
    const std::int32_t head = std::min<std::int32_t>(length, zx::kHeaderBlockLength);
    if (!seekTo(stream, dataStart) || !FileStreaming::ReadFileStream(stream, bytes, head))
        return false;
    block.Offset = static_cast<std::int32_t>(dataStart + 1);
    block.BlockLength = length;
    block.Flag = bytes[0];
    if (block.Flag == zx::kHeaderFlag && length == zx::kHeaderBlockLength)
        decodeTapeHeader(bytes, block.Header);
    if (length <= zx::kHeaderBlockLength) {
        block.Checksum = bytes[length - 1];
        return true;
    }
    return seekTo(stream, dataStart + length - 1) && FileStreaming::ReadStreamByte(stream, block.Checksum);
}

} // namespace

bool LoadTzxImage(LoadContext& load)
{
    StreamRelease release(load.stream);
    MediaState& s = load.media;
    TVMediaInfo& info = s.MediaInfo;
    FileStreaming::FileStreamRef& stream = load.stream;

    info.TapeFileCount = 0;
    info.TapeBlockCount = 0;
    info.TzxMajorVersion = 0;
    info.TzxMinorVersion = 0;
    info.TzxArchiveInfo.clear();
    s.TapeBlocks.clear();
    s.TzxBlockTexts.clear();

    const std::int64_t size = s.FileInfo.FileSize;
    if (!readSignature(load, kTzxSignature, kTzxHeaderSize, msgTzxBadSignature, msgTzxHeaderCut))
        return false;
    // Real tapes declare versions that were never issued (10.1 for 1.10): every version is read
    // with the one grammar, whose unknown blocks say their own length.
    if (!FileStreaming::ReadStreamByte(stream, info.TzxMajorVersion) ||
        !FileStreaming::ReadStreamByte(stream, info.TzxMinorVersion))
        return false;

    bool archiveInfoSeen = false;
    std::int64_t position = kTzxHeaderSize;
    std::vector<std::uint8_t> body;
    LoadProgress& progress = load.progress;
    progress.walkBegun = true;
    progress.recordsWhole = 0;
    progress.tapeDamage = position;
    while (position < size) {
        if (s.TapeBlocks.size() >= kMaxTapeBlocks)
            return stopTapeTooLong(load, firstBlocksListed());
        std::uint8_t id = 0;
        if (!seekTo(stream, position) || !FileStreaming::ReadStreamByte(stream, id))
            return false;
        LengthRule rule{};
        if (!lengthRule(id, rule))
            return stop(load, msgTzxUnknownBlock, where(id, position));
        const std::int64_t bodyStart = position + 1;
        if (bodyStart + rule.fixed > size)
            return stop(load, msgTzxBlockPastEnd, where(id, position));
        std::uint8_t fixed[kLongestFixedPart] = {};
        if (!FileStreaming::ReadFileStream(stream, fixed, rule.fixed))
            return false;
        const std::uint32_t count = rule.countWidth == 0 ? 0 : countAt(fixed, rule);
        const std::int64_t bodyLength = rule.fixed + static_cast<std::int64_t>(count) * rule.unit;
        if (bodyStart + bodyLength > size)
            return stop(load, msgTzxBlockPastEnd, where(id, position));

        const auto index = static_cast<std::int32_t>(s.TapeBlocks.size());
        TTape_BlockDescriptor& block = s.TapeBlocks.emplace_back();
        block.TzxBlockId = id;
        const bool dataBlock = id == 0x10 || id == 0x11 || id == 0x14;
        if (dataBlock && count >= 1 && count <= kLongestTapeBlock) {
            if (!readDataBlock(stream, bodyStart + rule.fixed, static_cast<std::uint16_t>(count), block))
                return false;
        } else {
            block.TzxNamedBlock = true;
            block.Offset = static_cast<std::int32_t>(bodyStart);
            std::string text;
            if (!knownId(id) || fixedBlockName(id) != nullptr) {
                // Named from its ID alone; an archive info is still read for its texts.
                if (id == kArchiveInfoId && !archiveInfoSeen) {
                    if (!readBody(stream, bodyStart, bodyLength, body))
                        return false;
                    info.TzxArchiveInfo = archiveTexts(body);
                    archiveInfoSeen = true;
                }
            } else if (dataBlock) {
                text = dataText(id == 0x10   ? "Standard speed data"
                                : id == 0x11 ? "Turbo speed data"
                                             : "Pure data",
                                count);
            } else {
                // Only the blocks whose text follows their fixed part are read whole.
                body.clear();
                if ((id == 0x21 || id == 0x30 || id == 0x31) && !readBody(stream, bodyStart, bodyLength, body))
                    return false;
                text = blockText(id, fixed, body);
            }
            if (s.TzxBlockTexts.textBytes() + text.size() > kMaxTzxTextBytes) {
                s.TapeBlocks.pop_back(); // not listed: the progress stays before it
                return stopTapeTooLong(load, "the " + std::to_string(index) + " blocks before its texts pass " +
                                                 std::to_string(kMaxTzxTextBytes >> 20) + " MiB");
            }
            if (!text.empty())
                s.TzxBlockTexts.add(index, text);
        }
        position = bodyStart + bodyLength;
        progress.recordsWhole = s.TapeBlocks.size();
        progress.tapeDamage = position;
    }

    return finishTapeLoad(load);
}

std::string TzxBlockText(const MediaState& media, std::size_t index)
{
    if (index >= media.TapeBlocks.size() || !media.TapeBlocks[index].TzxNamedBlock)
        return {};
    const std::uint8_t id = media.TapeBlocks[index].TzxBlockId;
    const std::string prefix(kTzxRowPrefix);
    if (const char* name = fixedBlockName(id))
        return prefix + name;
    if (!knownId(id))
        return prefix + "Unknown block " + hexId(id);
    const std::string_view text = media.TzxBlockTexts.find(index);
    if (text.empty())
        return {};
    return prefix + std::string(text);
}

} // namespace zxMedia
