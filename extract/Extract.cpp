/*
 * Turns chosen records of a disk or tape into host files. A Plan yields Items in ascending record
 * order, pairing tape headers with their data and naming each file before its bytes are read. A
 * Runner pulls the Items, settles those that need no reading, and reads, converts and delivers the
 * rest to the Target. Disk files are read one at a time, while tape items steer a single forward
 * walk over the image. Both paths end an item in finish(), which keeps the Tally and lets the
 * caller stop. A Plan's position only moves forward, so a second run would go on where the first
 * ended.
 */
#include "Extract.h"

#include <algorithm>

#include "ContentReader.h"
#include "ContentViews.h"
#include "DisplayText.h"
#include "ZxFormats.h"

namespace extraction {

namespace {

using zxMedia::MediaState;
using zxMedia::TTape_BlockDescriptor;

void reportError(std::uint16_t id, std::string_view text) { ReportUnitError(id, text, veltrane::DialogType::Error); }

bool isDecodedHeader(const TTape_BlockDescriptor& block)
{
    // Both must match: a block with the header flag but another length is handled as plain data,
    // and its Header fields are not used for a name.
    return block.Flag == zx::kHeaderFlag && block.BlockLength == zx::kHeaderBlockLength;
}

std::size_t blockIndex(const MediaState& media, const TTape_BlockDescriptor* block)
{
    // Pointer difference, so block must point into media.TapeBlocks itself; a copy of a descriptor
    // would give a meaningless index.
    return static_cast<std::size_t>(block - media.TapeBlocks.data());
}

// The header that names tape block `index`: its own, or the one before that announces it.
const TTape_BlockDescriptor* namingHeader(const MediaState& media, std::size_t index)
{
    const TTape_BlockDescriptor& block = media.TapeBlocks[index];
    if (isDecodedHeader(block))
        return &block;
    const TTape_BlockDescriptor* previous = content::PreviousTapeBlock(media, index);
    return previous != nullptr && content::HeaderAnnounces(*previous, block) ? previous : nullptr;
}

std::string tapeName(const MediaState& media, std::size_t index)
{
    const TTape_BlockDescriptor* header = namingHeader(media, index);
    // An empty result means that no header names the block; the name may still carry its padding,
    // which callers trim where they quote it.
    return header != nullptr ? zxMedia::ZxToDisplayText(header->Header.Name, zxMedia::mtTape) : std::string();
}

std::string typeText(std::uint8_t type)
{
    return zxMedia::ZxToDisplayText(std::string(1, static_cast<char>(type)), zxMedia::mtDisk);
}

std::string withoutTrailingSpaces(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// The +3 file that disk file `index` is, or none on a TR-DOS disk.
const zxMedia::TPlus3_File* plus3File(const MediaState& media, std::size_t index)
{
    // The null result doubles as the test for "not a +3 file", so callers can pass a record of any
    // medium and fall through to their TR-DOS or tape branch.
    const bool plus3 = media.MediaInfo.MediaType == zxMedia::mtDisk &&
                       media.MediaInfo.FileSystem == zxMedia::DiskSystem::Plus3 && index < media.Plus3Files.size();
    return plus3 ? &media.Plus3Files[index] : nullptr;
}

// "NAME.EXT", "3:NAME.EXT" in user area 3, as the row shows it.
std::string plus3Name(const zxMedia::TPlus3_File& file)
{
    return zxMedia::ZxToDisplayText(zxMedia::Plus3FileName(file), zxMedia::mtDisk);
}

void reportTooLong(std::uint16_t id, const MediaState& media, std::size_t index, std::size_t bytes)
{
    reportError(id, RecordText(media, index) + " (" + std::to_string(bytes) + " bytes)");
}

// ---- running ----

class Runner {
public:
    // All but the form is held by reference and must outlive the run; Run() uses the object within
    // a single expression.
    Runner(const MediaState& media, Plan& plan, Target& target, const RunOptions& options, Form form)
        : m_media(media), m_plan(plan), m_target(target), m_options(options), m_form(form)
    {
    }

    Tally run()
    {
        if (m_media.MediaInfo.MediaType == zxMedia::mtTape)
            runTape();
        else
            runDisk();
        return m_tally;
    }

private:
    // Ends an item; false when the run is to stop.
    bool finish(const Item& item, Outcome outcome)
    {
        // Counted before the callback is asked, so the item on which the caller stops is in the
        // tally too.
        switch (outcome) {
        case Outcome::Written:
            ++m_tally.written;
            break;
        case Outcome::Kept:
            ++m_tally.kept;
            break;
        case Outcome::Failed:
            ++m_tally.failed;
            break;
        case Outcome::NoBytes:
            ++m_tally.noBytes;
            break;
        }
        if (m_options.finished && !m_options.finished(item, outcome)) {
            m_tally.stopped = true;
            return false;
        }
        return true;
    }

    Outcome deliver(const Item& item, const Bytes& bytes)
    {
        // Only Always permits replacing. Under KeepExisting a name that was free in pull() but is
        // taken by now is therefore not overwritten on purpose.
        return m_target.write(item.name, bytes, m_options.replace == Replace::Always) ? Outcome::Written
                                                                                      : Outcome::Failed;
    }

    // The next item whose bytes are to be read; the ones settled without reading are finished on
    // the way. False at the end of the plan or when the run stops.
    bool pull(Item& item)
    {
        // Each turn either returns an item that needs bytes or finishes it here and goes on, so
        // `starting` is called once for each item pulled and before any report about it.
        while (m_plan.next(item)) {
            if (m_options.starting)
                m_options.starting(item);
            Outcome settled = Outcome::Written;
            if (item.kind == ItemKind::NoBytes) {
                settled = Outcome::NoBytes;
            } else if (m_options.replace == Replace::KeepExisting && m_target.exists(item.name)) {
                // Asked before any reading, so a kept file costs no access to the image.
                settled = Outcome::Kept;
            } else if (m_form == Form::Hobeta && item.kind == ItemKind::TapeBlock) {
                // The plan has already paired what it could, so a block still alone here lacks its
                // partner: a header has no data after it, and anything else has no header before
                // it. Hobeta needs both, since the header's fields fill the TR-DOS entry.
                const bool header = isDecodedHeader(m_media.TapeBlocks[item.block]);
                reportError(header ? msgNoTapeData : msgNoTapeHeader, RecordText(m_media, item.block));
                settled = Outcome::Failed;
            } else {
                return true;
            }
            if (!finish(item, settled))
                return false;
        }
        return false;
    }

    void runDisk()
    {
        Item item;
        while (pull(item)) {
            // A failed file is only tallied and the loop goes on; finish() returning false is what
            // ends it early.
            if (!finish(item, diskFile(item)))
                return;
        }
    }

    Outcome diskFile(const Item& item)
    {
        // Comes first because everything below reads the record as a TR-DOS catalogue entry.
        if (const zxMedia::TPlus3_File* file = plus3File(m_media, item.record))
            return plus3Item(item, *file);
        const zxMedia::TDisk_FileHeader& entry = m_media.DiskCatalogue[item.record];
        ContentReader::Bytes bytes;
        if (m_form == Form::Hobeta) {
            // Hobeta is built from the file's whole sectors, the other forms from ReadDiskFile's
            // bytes, so the two reads are not interchangeable.
            if (!ContentReader::ReadDiskFileSectors(m_media, item.record, bytes))
                return Outcome::Failed;
            return deliver(item, HobetaFile(entry, bytes));
        }
        if (!ContentReader::ReadDiskFile(m_media, item.record, bytes))
            return Outcome::Failed;
        if (m_form == Form::Tap)
            return deliver(item, DiskFileTap(entry, bytes));
        const ByteSpan raw = DiskFileRaw(entry, bytes);
        // DiskFileRaw gives a span, not a container, so its range is copied into the Bytes that
        // the target takes.
        return deliver(item, Bytes(raw.data, raw.data + raw.size));
    }

    // A +3 file's bytes after its header, in every form: its header makes the tape header or the
    // TR-DOS entry, and its blocks are no TR-DOS sectors to copy whole.
    Outcome plus3Item(const Item& item, const zxMedia::TPlus3_File& file)
    {
        ContentReader::Bytes bytes;
        if (!ContentReader::ReadDiskFile(m_media, item.record, bytes))
            return Outcome::Failed;
        Bytes made;
        switch (m_form) {
        case Form::Raw:
            return deliver(item, bytes);
        case Form::Tap:
            // Fails when the file is too long for a tape block; the report gives the size, and
            // nothing is delivered.
            if (!Plus3FileTap(file, bytes, made)) {
                reportTooLong(msgTooLongForTap, m_media, item.record, bytes.size());
                return Outcome::Failed;
            }
            return deliver(item, made);
        case Form::Hobeta: {
            TrDosFile trDos;
            if (!TrDosFileFromPlus3(file, bytes, trDos)) {
                reportTooLong(msgTooLongForDisk, m_media, item.record, bytes.size());
                return Outcome::Failed;
            }
            return deliver(item, HobetaFile(trDos.entry, trDos.data));
        }
        }
        // Reached only if m_form holds none of the listed values.
        return Outcome::Failed;
    }

    static std::size_t firstBlock(const Item& item)
    {
        // A tape file is entered at its header, which comes before its data, so this is the
        // earliest block that the walk must visit for the item.
        return item.kind == ItemKind::TapeFile ? item.header : item.block;
    }

    // The tape's blocks are walked in one pass: each item asks for its header (when it has one)
    // and its block, and is made and written when its last block comes.
    void runTape()
    {
        Item item;
        // The walk needs a first block to start from, so one item is pulled ahead; if all were
        // settled without reading, the image is not walked at all.
        bool have = pull(item);
        if (!have)
            return;
        Bytes header; // the header block of a tape file, flag to checksum, until its data comes
        bool stop = false;
        // The callback's return value steers the walk: the index of the next block wanted, or
        // kNoBlock to end it. `item`, `have`, `header` and `stop` live outside the lambda because
        // an item can span two calls.
        const bool walked = ContentReader::WalkTapeBlocks(
            m_media, firstBlock(item),
            [&](std::size_t index, const std::uint8_t* bytes, std::size_t length) -> std::size_t {
                // One call can settle several items. If block 5 was asked for and 7 arrives,
                // single-block items 5 and 6 fail in turn and 7 is made from the bytes at hand,
                // without another step of the walk.
                for (;;) {
                    if (item.kind == ItemKind::TapeFile && index == item.header) {
                        // Copied, because the header is needed again in a later call, when the
                        // data block's bytes are the ones passed in.
                        header.assign(bytes, bytes + length);
                        return item.block;
                    }
                    const std::size_t wanted = item.block;
                    const Outcome outcome = wanted == index ? tapeItem(item, header, ByteSpan(bytes, length))
                                                            : Outcome::Failed; // a block the walk passed
                    if (!finish(item, outcome)) {
                        // Tells the caller's stop apart from a walk that ended by itself; without
                        // it the items left would be failed below.
                        stop = true;
                        return kNoBlock;
                    }
                    if (!(have = pull(item)))
                        return kNoBlock;
                    // Only a block further on is worth returning to the walk for; an item at or
                    // before this index is handled by the next turn of the loop.
                    if (firstBlock(item) > index)
                        return firstBlock(item);
                }
            });
        // A walk that succeeded but left an item in hand also goes on below: its block never came.
        if (stop || (walked && !have))
            return;
        // The image could not be read as far as the rest: each of it fails, after the one report.
        m_tally.stopped = true;
        // The item in hand has not been finished yet, so it is failed before the next is pulled.
        // pull() still settles kept and byteless items with their own outcomes.
        while (have && finish(item, Outcome::Failed))
            have = pull(item);
    }

    Outcome tapeItem(const Item& item, const Bytes& header, ByteSpan block)
    {
        // Must precede the subtraction below, which is unsigned and would wrap to a huge payload
        // size for a shorter block.
        if (block.size < zx::kFlagAndChecksum ||
            (item.kind == ItemKind::TapeFile && header.size() < zx::kFlagAndChecksum)) {
            reportError(msgBlockTooShort, RecordText(m_media, item.block));
            return Outcome::Failed;
        }
        // Skips the flag in front and leaves off the checksum at the end: a 19-byte header block
        // has 17 bytes of payload.
        const ByteSpan payload(block.data + 1, block.size - zx::kFlagAndChecksum);
        Bytes bytes;
        switch (m_form) {
        case Form::Raw:
            bytes.assign(payload.data, payload.data + payload.size);
            break;
        case Form::Tap:
            // Header first, as on the tape. Both blocks go in whole, flag and checksum included,
            // unlike the payload used by the other forms.
            if (item.kind == ItemKind::TapeFile)
                AppendTapBlock(bytes, header);
            AppendTapBlock(bytes, block);
            break;
        case Form::Hobeta: {
            TrDosFile file;
            // item.header is a real index here, because pull() fails every lone tape block in the
            // Hobeta form; with kNoBlock this would read outside the vector.
            const zxMedia::TTape_FileHeader& fields = m_media.TapeBlocks[item.header].Header;
            if (!TrDosFileFromTape(fields, payload, file)) {
                reportTooLong(msgTooLongForDisk, m_media, item.block, payload.size);
                return Outcome::Failed;
            }
            // Just a warning: the file is still made under the shortened name. Padding is trimmed
            // so that the two quoted names differ only by what was cut.
            if (file.nameCut) {
                const std::string from = withoutTrailingSpaces(zxMedia::ZxToDisplayText(fields.Name, zxMedia::mtTape));
                const std::string to =
                    withoutTrailingSpaces(zxMedia::ZxToDisplayText(file.entry.Name, zxMedia::mtTape));
                ReportUnitError(msgNameCut,
                                veltrane::quoted(veltrane::cp1252ToUtf8(from)) + " to " +
                                    veltrane::quoted(veltrane::cp1252ToUtf8(to)),
                                veltrane::DialogType::Warning);
            }
            bytes = HobetaFile(file.entry, file.data);
            break;
        }
        }
        return deliver(item, bytes);
    }

    const MediaState& m_media;
    Plan& m_plan;
    Target& m_target;
    const RunOptions& m_options;
    Form m_form;
    Tally m_tally;
};

} // namespace

const char* FormWord(Form form)
{
    switch (form) {
    case Form::Raw:
        return "raw";
    case Form::Hobeta:
        return "hobeta";
    case Form::Tap:
        return "tap";
    }
    return "";
}

bool ParseFormWord(std::string_view word, Form& form)
{
    // Compares with FormWord's own spellings, so the two cannot drift apart; a new form must be
    // added to this list as well. The match is exact, case included, and `form` is untouched when
    // nothing matches.
    for (const Form candidate : {Form::Raw, Form::Hobeta, Form::Tap}) {
        if (word == FormWord(candidate)) {
            form = candidate;
            return true;
        }
    }
    return false;
}

const char* FormTitle(Form form)
{
    switch (form) {
    case Form::Raw:
        return "Raw bytes";
    case Form::Hobeta:
        return "Hobeta (TR-DOS file)";
    case Form::Tap:
        return "TAP (tape)";
    }
    return "";
}

// Any type other than a disk gets Raw, not just a tape.
Form DefaultForm(std::uint8_t mediaType) { return mediaType == zxMedia::mtDisk ? Form::Hobeta : Form::Raw; }

Selection Selection::of(std::vector<std::size_t> indices)
{
    std::sort(indices.begin(), indices.end());
    // std::unique drops only neighbouring repeats, hence the sort before it: {5, 2, 5} becomes {2,
    // 5}. The ascending order also matters later, to the forward tape walk and to m_coveredUpTo.
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    Selection selection;
    selection.indices = std::move(indices);
    return selection;
}

Selection Selection::everything()
{
    Selection selection;
    selection.all = true;
    return selection;
}

std::size_t RecordCount(const MediaState& media)
{
    if (media.MediaInfo.MediaType == zxMedia::mtDisk)
        return media.DiskCatalogue.size();
    if (media.MediaInfo.MediaType == zxMedia::mtTape)
        return media.TapeBlocks.size();
    // For any other media type there are no records, so a plan over it ends at once.
    return 0;
}

std::string RecordText(const MediaState& media, std::size_t index)
{
    const bool disk = media.MediaInfo.MediaType == zxMedia::mtDisk;
    std::string text = (disk ? "file " : "block ") + std::to_string(index);
    // An index past the catalogue still gets a usable text, such as "file 9", and the lookups
    // below stay within their vectors.
    if (index >= RecordCount(media))
        return text;
    std::string name;
    if (const zxMedia::TPlus3_File* file = plus3File(media, index)) {
        name = plus3Name(*file);
    } else if (disk) {
        const zxMedia::TDisk_FileHeader& entry = media.DiskCatalogue[index];
        name = withoutTrailingSpaces(zxMedia::ZxToDisplayText(entry.Name, zxMedia::mtDisk)) + "." +
               typeText(entry.FileType);
    } else if (media.TapeBlocks[index].TzxNamedBlock) {
        const std::string what = zxMedia::TzxBlockText(media, index);
        // Returns early because a TZX block's description goes in parentheses, while names are
        // quoted.
        return what.empty() ? text : text + " (" + veltrane::cp1252ToUtf8(what) + ")";
    } else {
        name = withoutTrailingSpaces(tapeName(media, index));
    }
    if (!name.empty())
        text += " \"" + veltrane::cp1252ToUtf8(name) + "\"";
    return text;
}

// ---- the plan ----

Plan::Plan(const MediaState& media, Selection selection, Form form)
    : m_media(media), m_selection(std::move(selection)), m_form(form)
{
    // Just a size hint: indices past the catalogue are counted here though they make no item.
    m_names.reserve(m_selection.all ? RecordCount(media) : m_selection.indices.size());
}

bool Plan::nextIndex(std::size_t& index)
{
    const std::size_t count = RecordCount(m_media);
    if (m_selection.all) {
        if (m_position >= count)
            return false;
        index = m_position++;
        return true;
    }
    while (m_position < m_selection.indices.size()) {
        // The position advances before the range test, so an index that is too large is consumed
        // and cannot be met again.
        index = m_selection.indices[m_position++];
        if (index < count)
            return true;
    }
    return false;
}

bool Plan::next(Item& item)
{
    // With header 4 and data 5 both selected, 4 makes the file and sets m_coveredUpTo to 6, so 5
    // is skipped. With only 5 selected, the look back finds header 4 and the same pair results,
    // with record 5.
    std::size_t index = 0;
    while (nextIndex(index)) {
        Item made;
        made.record = index;
        if (m_media.MediaInfo.MediaType == zxMedia::mtDisk) {
            made.kind = ItemKind::DiskFile;
        } else if (m_media.TapeBlocks[index].TzxNamedBlock) {
            // Decided before the coverage test, so such a block lying between a header and its
            // data still yields its own item.
            made.kind = ItemKind::NoBytes;
        } else if (index < m_coveredUpTo) {
            continue; // the data block of a tape file made from its header
        } else {
            made.kind = ItemKind::TapeBlock;
            made.block = index;
            if (m_form != Form::Raw) {
                // A header and its data are one file, made when the first of them is met.
                const TTape_BlockDescriptor& block = m_media.TapeBlocks[index];
                // The neighbours come from NextTapeBlock and PreviousTapeBlock rather than index +
                // 1 and index - 1, so `next` may be further on, or past the end when there is
                // none.
                const std::size_t next = content::NextTapeBlock(m_media, index);
                const TTape_BlockDescriptor* previous = content::PreviousTapeBlock(m_media, index);
                // Looking forward wins: a block that announces its successor starts a file even if
                // the block before it announces it in turn.
                if (next < m_media.TapeBlocks.size() && content::HeaderAnnounces(block, m_media.TapeBlocks[next])) {
                    made.kind = ItemKind::TapeFile;
                    made.header = index;
                    made.block = next;
                } else if (previous != nullptr && content::HeaderAnnounces(*previous, block)) {
                    made.kind = ItemKind::TapeFile;
                    made.header = blockIndex(m_media, previous);
                }
                // Covers everything up to the data block, so a later selected block of the pair is
                // not made into a second file.
                if (made.kind == ItemKind::TapeFile)
                    m_coveredUpTo = made.block + 1;
            }
        }
        // Names are registered in plan order and before the outcome is known, so a record that
        // later fails or is kept still holds its name against later equal ones.
        if (made.kind != ItemKind::NoBytes)
            made.name = nameFor(made);
        item = std::move(made);
        return true;
    }
    return false;
}

std::string Plan::nameFor(const Item& item)
{
    std::string display;
    std::string extension;
    std::size_t index = item.record;
    if (const zxMedia::TPlus3_File* file = item.kind == ItemKind::DiskFile ? plus3File(m_media, index) : nullptr) {
        // The +3 name itself; raw keeps it as the host name, its extension split off so that an
        // equal name is numbered before it.
        display = plus3Name(*file);
        // An extension of nothing but spaces and NULs counts as none. The explicit length 2 is
        // needed, since a view made from the bare literal would end at its NUL.
        const bool hasExtension = file->Extension.find_first_not_of(std::string_view(" \0", 2)) != std::string::npos;
        if (m_form == Form::Raw) {
            // Splits at the last dot: "3:GAME.BAS" gives "3:GAME" and ".BAS". Without an extension
            // `dot` is npos, and substr(0, npos) takes the whole name.
            const std::size_t dot = hasExtension ? display.rfind('.') : std::string::npos;
            const std::string base = display.substr(0, dot);
            return m_names.unique(HostBaseName(base, index),
                                  dot == std::string::npos ? std::string() : HostExtension(display.substr(dot)));
        }
        // Only the header type is wanted, and the file's bytes are not read at planning time, so
        // an empty span stands in for them.
        extension = m_form == Form::Tap
                        ? ".tap"
                        : ".$" + typeText(TrDosTypeForTape(TapeHeaderForPlus3File(*file, ByteSpan()).HeaderType));
    } else if (item.kind == ItemKind::DiskFile) {
        const zxMedia::TDisk_FileHeader& entry = m_media.DiskCatalogue[item.record];
        display = zxMedia::ZxToDisplayText(entry.Name, zxMedia::mtDisk);
        extension = m_form == Form::Tap      ? ".tap"
                    : m_form == Form::Hobeta ? ".$" + typeText(entry.FileType)
                                             : "." + typeText(entry.FileType);
    } else {
        // A pair is named from its header whichever half was selected, and `index` follows, so
        // selecting data block 5 alone gives the same base name as selecting its header 4.
        const std::size_t named = item.kind == ItemKind::TapeFile ? item.header : item.block;
        index = named;
        display = tapeName(m_media, named);
        if (m_form == Form::Tap) {
            extension = ".tap";
        } else if (m_form == Form::Hobeta) {
            const TTape_BlockDescriptor* header = namingHeader(m_media, named);
            // 0xFF is passed when no header names the block. In this form pull() ends such an item
            // as kept or failed, so the extension reaches no written file.
            extension = std::string(".$") +
                        static_cast<char>(TrDosTypeForTape(header != nullptr ? header->Header.HeaderType : 0xFF));
        } else {
            // Raw writes header and data blocks separately under the same tape name; the extension
            // tells them apart.
            extension = isDecodedHeader(m_media.TapeBlocks[named]) ? ".hdr" : ".dat";
        }
    }
    return m_names.unique(HostBaseName(display, index), HostExtension(extension));
}

// ---- the run ----

Tally Run(const MediaState& media, Plan& plan, Target& target, const RunOptions& options)
{
    // The form is taken from the plan, so the contents made always match the extensions it gave.
    return Runner(media, plan, target, options, plan.form()).run();
}

} // namespace extraction
