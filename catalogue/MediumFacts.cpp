#include "MediumFacts.h"

#include <cstdio>

#include "DisplayText.h"
#include "Utilities.h"

namespace catalogue {

namespace {

using zxMedia::TVMediaInfo;

FactValue integer(long long number)
{
    FactValue value;
    value.type = FactValue::Type::Integer;
    value.integer = number;
    return value;
}

FactValue text(std::string cp1252)
{
    FactValue value;
    value.type = FactValue::Type::Text;
    value.text = std::move(cp1252);
    return value;
}

FactValue bytes(std::string raw)
{
    FactValue value;
    value.type = FactValue::Type::Bytes;
    value.text = std::move(raw);
    return value;
}

std::string presence(bool present) { return present ? "present" : "absent"; }

std::string hex32(std::uint32_t value)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "0x%08X", static_cast<unsigned>(value));
    return digits;
}

// "80 - Tracks, Double Sided" for the four TR-DOS disk types; empty for any other byte.
std::string disketteTypeText(std::uint8_t diskType)
{
    switch (diskType) {
    case 0x16:
        return "80 - Tracks, Double Sided";
    case 0x17:
        return "40 - Tracks, Double Sided";
    case 0x18:
        return "80 - Tracks, Single Sided";
    case 0x19:
        return "40 - Tracks, Single Sided";
    default:
        return {};
    }
}

class FactList {
public:
    // A fact in the JSON that the dialog does not show.
    void hidden(std::string_view key, FactValue value) { add(key, {}, FactPlace::None, {}, std::move(value)); }
    // A row of the property list, and in the JSON where it has a key.
    void row(std::string_view key, std::string_view caption, std::string shown, FactValue value = {})
    {
        add(key, caption, FactPlace::Row, std::move(shown), std::move(value));
    }
    // A whole number, in decimal in its row.
    void numberRow(std::string_view key, std::string_view caption, long long number)
    {
        row(key, caption, std::to_string(number), integer(number));
    }
    void field(std::string_view key, FactPlace place, std::string shown, FactValue value = {})
    {
        add(key, {}, place, std::move(shown), std::move(value));
    }

    std::vector<MediumFact> facts;

private:
    void add(std::string_view key, std::string_view caption, FactPlace place, std::string shown, FactValue value)
    {
        facts.push_back(MediumFact{key, caption, place, std::move(shown), std::move(value)});
    }
};

bool isContainer(const TVMediaInfo& info)
{
    return info.Format == zxMedia::MediaFormat::Td0 || info.Format == zxMedia::MediaFormat::Imd ||
           info.Format == zxMedia::MediaFormat::Dsk;
}

// The container by the library's driver that read it.
std::string containerName(const zxMedia::TContainerInfo& container)
{
    if (container.Driver == "tele")
        return container.TeleDiskAdvanced ? "TeleDisk, advanced compression" : "TeleDisk";
    if (container.Driver == "imd")
        return "ImageDisk";
    if (container.Driver == "edsk")
        return "Extended CPC DSK";
    if (container.Driver == "dsk")
        return "CPC DSK";
    return container.Driver;
}

// What a container says of itself and of its dump, whichever disk it holds.
void addContainerFacts(FactList& list, const TVMediaInfo& info)
{
    const zxMedia::TContainerInfo& container = info.Container;
    list.row("container", "Container", containerName(container), text(container.Driver));
    list.hidden("container_description", text(container.Description));
    list.numberRow("cylinders", "Cylinders", container.Cylinders);
    list.numberRow("heads", "Heads", container.Heads);
    list.numberRow("sector_size", "Sector size", container.SectorSize);
    list.hidden("container_sectors_per_track", integer(container.SectorsPerTrack));
    list.hidden("first_sector_number", integer(container.FirstSector));
    list.row({}, "Sectors missing or bad",
             std::to_string(container.MissingSectors) + " missing, " + std::to_string(container.BadSectors) + " bad" +
                 (container.Cut ? ", file cut short" : ""));
    list.hidden("sectors_missing", integer(container.MissingSectors));
    list.hidden("sectors_bad", integer(container.BadSectors));
    list.hidden("container_cut", integer(container.Cut ? 1 : 0));
    list.field("comment", FactPlace::Comment, veltrane::cp1252ToUtf8(container.Comment), text(container.Comment));
    if (container.TeleDisk) {
        if (container.TeleDiskDate.empty())
            list.hidden("teledisk_date", {});
        else
            list.row("teledisk_date", "Creation date", container.TeleDiskDate, text(container.TeleDiskDate));
        list.numberRow("teledisk_crc_errors", "TeleDisk CRC errors", container.TeleDiskCrcErrors);
    }
}

// A +3 disk: its format, from its format record or the +3's own, and its directory.
void addPlus3Facts(FactList& list, const TVMediaInfo& info)
{
    const zxMedia::TPlus3Info& p3 = info.Plus3;
    list.field("file_system", FactPlace::DosType, "+3DOS", text("+3DOS"));
    list.numberRow("files_total", "Total files", info.FilesTotal);
    list.numberRow("files_erased", "Erased files", info.FilesErased);
    list.numberRow("track_count", "Total tracks", info.TrackCount);
    list.numberRow("sectors_per_track", "Format: SPT", info.SectorsPerTrack);
    list.numberRow("bytes_per_sector", "Format: BPS", info.BytesPerSector);
    list.row("disk_spec", "Format record", presence(p3.HasSpec), integer(p3.HasSpec ? 1 : 0));
    list.numberRow("reserved_tracks", "Reserved tracks", p3.ReservedTracks);
    list.numberRow("block_size", "Block size", p3.BlockSize);
    list.row("directory_entries", "Directory entries",
             std::to_string(p3.EntriesUsed) + " of " + std::to_string(p3.DirectoryEntries) + " used",
             integer(p3.DirectoryEntries));
    list.hidden("directory_entries_used", integer(p3.EntriesUsed));
    list.hidden("blocks", integer(p3.Blocks));
    const long long freeBlocks = p3.Blocks > p3.BlocksUsed ? p3.Blocks - p3.BlocksUsed : 0;
    list.row("free_blocks", "Free space",
             Utilities::FormatLocaleNumber(freeBlocks * p3.BlockSize) + " bytes in " +
                 Utilities::FormatLocaleNumber(freeBlocks) + " blocks",
             integer(freeBlocks));
    list.row("autoboot", "Autoboot feature", presence(info.Autoboot == 1), integer(info.Autoboot));
    list.row("write_protected", "Write protection", presence(info.WriteProtected != 0), integer(info.WriteProtected));
    list.hidden("files_scanned", integer(info.FilesScanned));
}

// What a disk's system sector says, and for an FDI what the scan of its catalogue found.
void addDiskFacts(FactList& list, const TVMediaInfo& info)
{
    const bool fdi = info.Format == zxMedia::MediaFormat::Fdi;
    const bool container = isContainer(info);
    const std::string label = zxMedia::ZxToDisplayText(info.DiskName, info.MediaType);
    list.field("disk_name", FactPlace::DiskLabel, veltrane::cp1252ToUtf8(label), text(label));
    list.hidden("disk_name_hex", bytes(info.DiskName));
    list.field(container ? "file_system" : std::string_view{}, FactPlace::DosType, "TR-DOS", text("TR-DOS"));
    list.field("disk_type", FactPlace::DisketteType, disketteTypeText(info.DiskType), integer(info.DiskType));
    list.numberRow("files_total", "Total files", info.FilesTotal);
    list.numberRow("files_erased", "Erased files", info.FilesErased);
    list.hidden("first_free_sector", integer(info.FirstFreeSector));
    list.hidden("first_free_track", integer(info.FirstFreeTrack));
    char sector[8];
    std::snprintf(sector, sizeof sector, "%03u", static_cast<unsigned>(info.FirstFreeSector));
    list.row({}, "Write position", std::to_string(info.FirstFreeTrack) + ":" + sector);
    list.numberRow("free_sectors", "Free sectors", info.FreeSectors);
    // Only a disk that Disk Control Utility formatted counts the sectors it formatted.
    if (info.FormattedBy == "Disk Control Utility")
        list.numberRow("dcu_sectors", "Formatted sectors by DCU", info.DcuSectors);
    else
        list.hidden("dcu_sectors", integer(info.DcuSectors));
    list.numberRow("track_count", "Total tracks", info.TrackCount);
    list.row("autoboot", "Autoboot feature", presence(info.Autoboot == 1), integer(info.Autoboot));
    // An FDI keeps its write-protect byte as stored, and any byte but 0 protects the disk: the row
    // agrees with the "Read only" box.
    list.row("write_protected", "Write protection", presence(info.WriteProtected != 0), integer(info.WriteProtected));
    if (fdi)
        list.field({}, FactPlace::ReadOnlyBox, {}, integer(info.WriteProtected != 0 ? 1 : 0));
    list.numberRow("sectors_per_track", "Format: SPT", info.SectorsPerTrack);
    list.numberRow("bytes_per_sector", "Format: BPS", info.BytesPerSector);
    list.row("formatted_by", "Formatted by", veltrane::cp1252ToUtf8(info.FormattedBy), text(info.FormattedBy));
    if (fdi) {
        list.field("comment", FactPlace::Comment, veltrane::cp1252ToUtf8(info.Comment), text(info.Comment));
        list.numberRow("files_scanned", "Total files (scanned)", info.FilesScanned);
        list.numberRow("erased_scanned", "Erased files (scanned)", info.ErasedScanned);
    } else {
        if (!container)
            list.hidden("comment", text(info.Comment));
        list.hidden("files_scanned", integer(info.FilesScanned));
        list.hidden("erased_scanned", integer(info.ErasedScanned));
    }
}

// A Hobeta file: one TR-DOS file behind a header, whose checksum says whether it is whole.
void addHobetaFacts(FactList& list, const TVMediaInfo& info)
{
    list.field({}, FactPlace::DosType, "TR-DOS");
    list.numberRow("files_total", "Total files", info.FilesTotal);
    list.row("autoboot", "Autoboot feature", presence(info.Autoboot == 1), integer(info.Autoboot));
    const bool right = info.HobetaStoredSum == info.HobetaComputedSum;
    char stored[16];
    std::snprintf(stored, sizeof stored, "0x%04X", static_cast<unsigned>(info.HobetaStoredSum));
    list.row("stored_sum", "Checksum", std::string(stored) + (right ? ", right" : ", wrong"),
             integer(info.HobetaStoredSum));
    list.hidden("computed_sum", integer(info.HobetaComputedSum));
}

// An SCL archive holds files, not a disk: it has no label, no free space and no disk type, only
// its files, the sectors they would take on a disk, and its sum.
void addArchiveFacts(FactList& list, const TVMediaInfo& info)
{
    list.field({}, FactPlace::DosType, "TR-DOS");
    list.numberRow("files_total", "Total files", info.FilesTotal);
    list.row("autoboot", "Autoboot feature", presence(info.Autoboot == 1), integer(info.Autoboot));
    const long long sectors = info.SclSectors;
    list.row("sectors", "Size on disk",
             Utilities::FormatLocaleNumber(sectors) + " sectors, " +
                 Utilities::FormatLocaleNumber(sectors * info.BytesPerSector) + " bytes",
             integer(sectors));
    const bool right = info.SclHasSum && info.SclStoredSum == info.SclComputedSum;
    if (!info.SclHasSum) {
        list.row("stored_sum", "Checksum", "missing");
        list.hidden("stored_sum_order", {});
    } else {
        list.row("stored_sum", "Checksum", hex32(info.SclStoredSum) + (right ? ", right" : ", wrong"),
                 integer(info.SclStoredSum));
        // Some archivers store the sum high byte first: it is as right as the other order, and
        // only said, not warned about.
        const bool highFirst = info.SclSumHighByteFirst;
        list.row("stored_sum_order", "Checksum byte order", highFirst ? "high byte first" : "low byte first",
                 text(highFirst ? "big-endian" : "little-endian"));
    }
    if (right)
        list.hidden("computed_sum", integer(info.SclComputedSum));
    else
        list.row("computed_sum", "Checksum of the bytes", hex32(info.SclComputedSum), integer(info.SclComputedSum));
    list.hidden("files_scanned", integer(info.FilesScanned));
}

// The counts of a tape, and for a TZX the version it declares and the texts of its archive info.
void addTapeFacts(FactList& list, const TVMediaInfo& info)
{
    list.field("block_count", FactPlace::TapeBlocks, Utilities::FormatGroupedNumber(info.TapeBlockCount),
               integer(info.TapeBlockCount));
    list.field("file_count", FactPlace::TapeFiles, Utilities::FormatGroupedNumber(info.TapeFileCount),
               integer(info.TapeFileCount));
    if (info.Format != zxMedia::MediaFormat::Tzx)
        return;
    const std::string version = std::to_string(info.TzxMajorVersion) + "." + (info.TzxMinorVersion < 10 ? "0" : "") +
                                std::to_string(info.TzxMinorVersion);
    list.field("tzx_version", FactPlace::TzxVersion, version, text(version));
    FactValue archive;
    archive.type = FactValue::Type::IdTexts;
    archive.idTexts = info.TzxArchiveInfo;
    list.hidden("archive_info", std::move(archive));
    // The dialog has a field for each of the four kinds that every tape names, with every text of
    // its kind in the order of the tape: a tape of two authors names both.
    constexpr std::pair<std::uint8_t, FactPlace> kArchiveFields[] = {{0x00, FactPlace::ArchiveTitle},
                                                                     {0x01, FactPlace::ArchivePublisher},
                                                                     {0x02, FactPlace::ArchiveAuthors},
                                                                     {0x03, FactPlace::ArchiveYear}};
    for (const auto& [id, place] : kArchiveFields) {
        std::string shown;
        bool found = false;
        for (const auto& [textId, archiveText] : info.TzxArchiveInfo) {
            if (textId != id)
                continue;
            if (found)
                shown += "; ";
            shown += archiveText;
            found = true;
        }
        if (found)
            list.field({}, place, veltrane::cp1252ToUtf8(shown));
    }
}

} // namespace

std::vector<MediumFact> MediumFacts(const TVMediaInfo& info)
{
    FactList list;
    if (info.MediaType == zxMedia::mtDisk) {
        if (info.Format == zxMedia::MediaFormat::Scl)
            addArchiveFacts(list, info);
        else if (info.Format == zxMedia::MediaFormat::Hobeta)
            addHobetaFacts(list, info);
        else if (info.FileSystem == zxMedia::DiskSystem::Plus3)
            addPlus3Facts(list, info);
        else
            addDiskFacts(list, info);
        if (isContainer(info))
            addContainerFacts(list, info);
    } else if (info.MediaType == zxMedia::mtTape) {
        addTapeFacts(list, info);
    }
    return std::move(list.facts);
}

const MediumFact* FindFact(const std::vector<MediumFact>& facts, FactPlace place)
{
    for (const MediumFact& fact : facts) {
        if (fact.place == place)
            return &fact;
    }
    return nullptr;
}

} // namespace catalogue
