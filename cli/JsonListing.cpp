#include "JsonListing.h"

#include <array>

#include "Json.h"
#include "MediumFacts.h"
#include "ZxFormats.h"

namespace listing {

namespace {

using catalogue::CatalogueRow;

constexpr int kCellCount = catalogue::ColumnCount; // caption and sub-items 0..4; the index is apart

// The members of a JSON row's values, one for each of the six columns, with the commas between.
constexpr std::array<std::string_view, kCellCount> kValueKeys{
    "\"name\":", ",\"type\":", ",\"start\":", ",\"size\":", ",\"var1\":", ",\"var2\":"};
constexpr int kFirstNumberColumn = 2; // start, size, var1 and var2 may hold integers

void writeFactValue(JsonWriter& json, const catalogue::FactValue& value)
{
    switch (value.type) {
    case catalogue::FactValue::Type::Null:
        json.null();
        break;
    case catalogue::FactValue::Type::Integer:
        json.value(value.integer);
        break;
    case catalogue::FactValue::Type::Text:
        json.value(value.text, JsonText::Cp1252);
        break;
    case catalogue::FactValue::Type::Bytes:
        json.hexValue(value.text);
        break;
    case catalogue::FactValue::Type::IdTexts:
        json.beginArray();
        for (const auto& [id, text] : value.idTexts) {
            json.beginObject();
            json.field("id", static_cast<int>(id));
            json.field("text", text, JsonText::Cp1252);
            json.endObject();
        }
        json.endArray();
        break;
    }
}

// The members of the medium object: every fact of the medium that has a key.
void writeMedium(JsonWriter& json, const zxMedia::TVMediaInfo& info)
{
    for (const catalogue::MediumFact& fact : catalogue::MediumFacts(info)) {
        if (fact.key.empty())
            continue;
        json.key(fact.key.data(), fact.key.size());
        writeFactValue(json, fact.value);
    }
}

// A +3 file's directory facts: its user area, name, attributes, extents, records and blocks, and
// its PLUS3DOS header (null without one).
void writePlus3Record(JsonWriter& json, const zxMedia::TPlus3_File& file)
{
    json.field("user", file.User);
    json.key("name_hex");
    json.hexValue(file.Name);
    json.key("extension_hex");
    json.hexValue(file.Extension);
    json.field("read_only", (file.Attributes & 1) != 0);
    json.field("system", (file.Attributes & 2) != 0);
    json.field("archive", (file.Attributes & 4) != 0);
    json.field("extents", file.Extents);
    json.field("records", static_cast<long long>(file.Records));
    json.field("last_record_bytes", file.LastRecordBytes);
    json.field("cpm_size", static_cast<long long>(zxMedia::Plus3CpmSize(file)));
    json.key("blocks");
    json.beginArray();
    for (const std::uint16_t block : file.Blocks)
        json.value(block);
    json.endArray();
    json.field("past_disk", file.PastDisk);
    json.key("header");
    if (!file.HasHeader) {
        json.null();
        return;
    }
    json.beginObject();
    json.field("type", file.HeaderType);
    json.field("data_length", file.DataLength);
    json.field("param1", file.Param1);
    json.field("param2", file.Param2);
    json.field("total_length", static_cast<long long>(file.TotalLength));
    json.field("issue", file.Issue);
    json.field("version", file.Version);
    json.field("checksum_ok", file.HeaderSumOk);
    json.endObject();
}

void writeDiskRecord(JsonWriter& json, const zxMedia::MediaState& media, std::size_t index)
{
    if (index >= media.DiskCatalogue.size())
        return;
    if (media.MediaInfo.FileSystem == zxMedia::DiskSystem::Plus3) {
        if (index < media.Plus3Files.size())
            writePlus3Record(json, media.Plus3Files[index]);
        return;
    }
    const zxMedia::TDisk_FileHeader& entry = media.DiskCatalogue[index];
    json.key("name_hex");
    json.hexValue(entry.Name);
    json.field("file_type", entry.FileType);
    json.field("start", entry.Start);
    json.field("length", entry.Length);
    json.field("sector_count", entry.SectorCount);
    json.field("first_sector", entry.FirstSector);
    json.field("first_track", entry.FirstTrack);
}

void writeTapeRecord(JsonWriter& json, const zxMedia::MediaState& media, std::size_t index)
{
    if (index >= media.TapeBlocks.size())
        return;
    const zxMedia::TTape_BlockDescriptor& block = media.TapeBlocks[index];
    json.field("offset", static_cast<long long>(block.Offset));
    json.field("block_length", block.BlockLength);
    json.field("flag", block.Flag);
    json.field("checksum", block.Checksum);
    // A TZX block says its ID; one that is no tape block of TAP's kind has its name in its row.
    if (block.TzxBlockId != 0) {
        json.field("tzx_block_id", block.TzxBlockId);
        json.field("tzx_named", block.TzxNamedBlock);
    }
    // Only a flag-0 block of the header length carries a decoded header.
    if (block.Flag == zx::kHeaderFlag && block.BlockLength == zx::kHeaderBlockLength && !block.TzxNamedBlock) {
        json.key("header");
        json.beginObject();
        json.field("type", block.Header.HeaderType);
        json.key("name_hex");
        json.hexValue(block.Header.Name);
        json.field("data_length", block.Header.DataLength);
        json.field("param1", block.Header.Param1);
        json.field("param2", block.Header.Param2);
        json.endObject();
    }
}

// What differs between the media kinds in the JSON object: its kind word, a record's fields, and
// whether rows carry the erased mark. The medium's facts come from MediumFacts for every kind.
struct MediumKind {
    std::uint8_t mediaType;
    const char* word;
    bool erasable;
    void (*record)(JsonWriter& json, const zxMedia::MediaState& media, std::size_t index);
};

constexpr std::array<MediumKind, 2> kMediumKinds{{
    {zxMedia::mtTape, "tape", false, writeTapeRecord},
    {zxMedia::mtDisk, "disk", true, writeDiskRecord},
}};

const MediumKind* mediumKind(std::uint8_t mediaType)
{
    for (const MediumKind& kind : kMediumKinds) {
        if (kind.mediaType == mediaType)
            return &kind;
    }
    return nullptr;
}

// One row. Its frame is the same for every row, so it is written as fixed pieces rather than
// through the writer's commas: a million rows spend most of their time here.
void writeRow(Writer& out, const MediumKind& kind, const zxMedia::MediaState& media, const CatalogueRow& row,
              std::array<std::string, kCellCount>& cells, const std::vector<Checked>* checks)
{
    for (int c = 0; c < kCellCount; ++c) {
        std::string& cell = cells[static_cast<std::size_t>(c)];
        cell.clear();
        catalogue::AppendCellText(cell, media, row, c);
    }
    out.append("{\"index\":");
    out.decimal(row.index);
    out.append(",\"cells\":[");
    for (std::size_t c = 0; c < cells.size(); ++c) {
        if (c > 0)
            out.put(',');
        writeJsonString(out, cells[c], JsonText::Cp1252);
    }
    out.append("],\"values\":{");
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const std::string& cell = cells[c];
        out.append(kValueKeys[c]);
        long long number = 0;
        if (cell.empty())
            out.append("null");
        else if (c >= kFirstNumberColumn && wholeInteger(cell, number))
            out.decimal(number);
        else
            writeJsonString(out, cell, JsonText::Cp1252);
    }
    out.put('}');
    if (kind.erasable)
        out.append(row.cut ? std::string_view(",\"erased\":true") : std::string_view(",\"erased\":false"));
    if (checks != nullptr) {
        const auto at = static_cast<std::size_t>(row.index);
        const Checked verdict = at < checks->size() ? (*checks)[at] : Checked::NoData;
        const std::string_view ok = verdict == Checked::Ok ? "true" : checkFailed(verdict) ? "false" : "null";
        // A disk file has no checksum; its verdict is whether its sectors are all in the image.
        if (kind.mediaType == zxMedia::mtDisk) {
            out.append(",\"checksum_ok\":null,\"sectors_ok\":");
            out.append(ok);
        } else {
            out.append(",\"checksum_ok\":");
            out.append(ok);
        }
    }
    out.append(",\"record\":");
    JsonWriter record(out);
    record.beginObject();
    kind.record(record, media, static_cast<std::size_t>(row.index));
    record.endObject();
    out.put('}');
}

} // namespace

void writeJson(Writer& out, const zxMedia::MediaState& media, const std::vector<CatalogueRow>& rows,
               const Outcome& outcome, const std::vector<Checked>* checks)
{
    const zxMedia::TVMediaInfo& info = media.MediaInfo;
    const MediumKind* kind = outcome.formatKnown ? mediumKind(info.MediaType) : nullptr;
    JsonWriter json(out);
    json.beginObject();
    json.field("path", outcome.archive.empty() ? outcome.path : outcome.archive, JsonText::Bytes);
    if (!outcome.archive.empty()) {
        // An image in an archive: the path is the archive's, and the member is named apart.
        json.field("archive", outcome.archive, JsonText::Bytes);
        json.key("member");
        if (outcome.member.empty())
            json.null();
        else
            json.value(outcome.member, JsonText::Utf8);
    }
    json.key("format");
    if (kind != nullptr)
        json.value(std::string_view(zxMedia::Descriptor(info.Format).shortName));
    else
        json.null();
    json.key("description");
    if (kind != nullptr)
        json.value(info.FormatName);
    else
        json.null();
    json.key("kind");
    if (kind != nullptr)
        json.value(kind->word);
    else
        json.null();
    json.key("file_size");
    if (outcome.opened)
        json.value(static_cast<long long>(media.FileInfo.FileSize));
    else
        json.null();
    json.field("complete", outcome.loaded);
    json.key("summary");
    if (outcome.listed)
        json.value(catalogue::CatalogueSummary(media));
    else
        json.null();
    json.key("reports");
    json.beginArray();
    for (const ListedReport& report : outcome.reports) {
        json.beginObject();
        json.field("kind", report.report.kind == veltrane::DialogType::Warning ? "warning" : "error");
        json.key("text");
        json.value(report.report.text, JsonText::Bytes); // host text, as the path
        json.key("detail");
        if (report.detail.empty())
            json.null();
        else
            json.value(report.detail);
        json.endObject();
    }
    json.endArray();
    json.key("columns");
    if (kind != nullptr) {
        json.beginArray();
        for (const char* caption : catalogue::ColumnCaptions(info.MediaType))
            json.value(caption);
        json.endArray();
    } else {
        json.null();
    }
    json.key("medium");
    if (kind != nullptr && outcome.opened) {
        json.beginObject();
        writeMedium(json, info);
        json.endObject();
    } else {
        json.null();
    }
    json.key("rows");
    json.beginArray();
    if (kind != nullptr && outcome.opened) {
        std::array<std::string, kCellCount> cells;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (i > 0)
                out.put(',');
            writeRow(out, *kind, media, rows[i], cells, checks);
            if (out.failed())
                break;
        }
    }
    json.endArray();
    json.endObject();
}

} // namespace listing
