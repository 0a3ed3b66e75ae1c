// The facts of a medium that the properties dialog shows and the lister's JSON holds, from the one
// list both take them from: which facts each kind of medium has, in which order, where the dialog
// shows them, their texts and their values.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MediumFacts.h"
#include "zxMedia.h"

namespace {

using catalogue::FactPlace;
using catalogue::FactValue;
using catalogue::MediumFact;
using zxMedia::MediaFormat;
using zxMedia::TVMediaInfo;

TVMediaInfo medium(MediaFormat format)
{
    TVMediaInfo info;
    zxMedia::SetMediaFormat(info, format);
    return info;
}

// A disk as the loaders leave one that Disk Control Utility formatted.
TVMediaInfo dcuDisk(MediaFormat format)
{
    TVMediaInfo info = medium(format);
    info.DiskName = std::string("WORK\x01\xe9"
                                "DK",
                                8);
    info.DiskType = 0x16;
    info.FilesTotal = 4;
    info.FilesErased = 1;
    info.FirstFreeSector = 7;
    info.FirstFreeTrack = 3;
    info.FreeSectors = 2512;
    info.DcuSectors = 0xF009;
    info.TrackCount = 160;
    info.Autoboot = 1;
    info.WriteProtected = 3;
    info.SectorsPerTrack = 16;
    info.BytesPerSector = 256;
    info.FormattedBy = "Disk Control Utility";
    info.Comment = "Caf\xe9";
    info.FilesScanned = 5;
    info.ErasedScanned = 2;
    return info;
}

std::vector<std::string> keys(const std::vector<MediumFact>& facts)
{
    std::vector<std::string> names;
    for (const MediumFact& fact : facts) {
        if (!fact.key.empty())
            names.emplace_back(fact.key);
    }
    return names;
}

// Caption to text of every row.
std::map<std::string, std::string> rows(const std::vector<MediumFact>& facts)
{
    std::map<std::string, std::string> shown;
    for (const MediumFact& fact : facts) {
        if (fact.place == FactPlace::Row) {
            EXPECT_TRUE(shown.emplace(fact.caption, fact.text).second) << "two rows " << fact.caption;
        }
    }
    return shown;
}

const MediumFact& keyed(const std::vector<MediumFact>& facts, std::string_view key)
{
    for (const MediumFact& fact : facts) {
        if (fact.key == key)
            return fact;
    }
    static const MediumFact none{};
    ADD_FAILURE() << "no fact " << key;
    return none;
}

std::string shownIn(const std::vector<MediumFact>& facts, FactPlace place)
{
    const MediumFact* fact = catalogue::FindFact(facts, place);
    return fact ? fact->text : "<none>";
}

const std::vector<std::string> kDiskKeys{
    "disk_name",         "disk_name_hex",    "disk_type",    "files_total", "files_erased",  "first_free_sector",
    "first_free_track",  "free_sectors",     "dcu_sectors",  "track_count", "autoboot",      "write_protected",
    "sectors_per_track", "bytes_per_sector", "formatted_by", "comment",     "files_scanned", "erased_scanned"};

TEST(MediumFacts, FdiHasEveryDiskFactAndItsScanAndComment)
{
    const TVMediaInfo info = dcuDisk(MediaFormat::Fdi);
    const auto facts = catalogue::MediumFacts(info);
    EXPECT_EQ(keys(facts), kDiskKeys);
    const std::map<std::string, std::string> expected{
        {"Total files", "4"},
        {"Erased files", "1"},
        {"Formatted by", "Disk Control Utility"},
        {"Total tracks", "160"},
        {"Autoboot feature", "present"},
        {"Write protection", "present"}, // any byte but 0 protects
        {"Write position", "3:007"},
        {"Format: SPT", "16"},
        {"Format: BPS", "256"},
        {"Formatted sectors by DCU", "61449"},
        {"Free sectors", "2512"},
        {"Total files (scanned)", "5"},
        {"Erased files (scanned)", "2"},
    };
    EXPECT_EQ(rows(facts), expected);

    // The label as display text (a control byte and a byte above 127 made visible): in UTF-8 for
    // the dialog, in Windows-1252 for the JSON, and its raw bytes beside it.
    EXPECT_EQ(shownIn(facts, FactPlace::DiskLabel), "WORK\xe2\x80\xa0\xe2\x80\xa2(233)DK");
    EXPECT_EQ(keyed(facts, "disk_name").value.text, "WORK\x86\x95(233)DK");
    EXPECT_EQ(keyed(facts, "disk_name_hex").value.type, FactValue::Type::Bytes);
    EXPECT_EQ(keyed(facts, "disk_name_hex").value.text, info.DiskName);
    EXPECT_EQ(shownIn(facts, FactPlace::DosType), "TR-DOS");
    EXPECT_EQ(shownIn(facts, FactPlace::DisketteType), "80 - Tracks, Double Sided");
    EXPECT_EQ(shownIn(facts, FactPlace::Comment), "Caf\xc3\xa9");
    EXPECT_EQ(keyed(facts, "comment").value.text, "Caf\xe9");
    const MediumFact* box = catalogue::FindFact(facts, FactPlace::ReadOnlyBox);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->value.integer, 1);

    // The JSON keeps the numbers as numbers, the raw byte where the row shows a word.
    EXPECT_EQ(keyed(facts, "write_protected").value.integer, 3);
    EXPECT_EQ(keyed(facts, "disk_type").value.integer, 0x16);
    EXPECT_EQ(keyed(facts, "dcu_sectors").value.integer, 0xF009);
    EXPECT_EQ(keyed(facts, "formatted_by").value.type, FactValue::Type::Text);
}

// A TRD has no comment, no scan and no write-protect byte of its own: the JSON keeps the fields,
// the dialog neither rows nor a box for them. A disk that TR-DOS formatted has no DCU count row.
TEST(MediumFacts, TrdAndTrdosFormattedDisksShowOnlyWhatTheyHave)
{
    TVMediaInfo info = dcuDisk(MediaFormat::Trd);
    info.FormattedBy = "TR-DOS service";
    info.Comment.clear();
    info.WriteProtected = 0;
    info.Autoboot = 2; // only 1 is an autoboot file
    const auto facts = catalogue::MediumFacts(info);
    EXPECT_EQ(keys(facts), kDiskKeys);
    const auto shown = rows(facts);
    for (const char* absent : {"Formatted sectors by DCU", "Total files (scanned)", "Erased files (scanned)"})
        EXPECT_EQ(shown.count(absent), 0u) << absent;
    EXPECT_EQ(shown.size(), 10u);
    EXPECT_EQ(shown.at("Autoboot feature"), "absent");
    EXPECT_EQ(shown.at("Write protection"), "absent");
    EXPECT_EQ(catalogue::FindFact(facts, FactPlace::Comment), nullptr);
    EXPECT_EQ(catalogue::FindFact(facts, FactPlace::ReadOnlyBox), nullptr);
    EXPECT_EQ(keyed(facts, "comment").place, FactPlace::None);
    EXPECT_EQ(keyed(facts, "dcu_sectors").value.integer, 0xF009);
}

TEST(MediumFacts, DisketteTypeIsNamedForTheFourTrdosTypes)
{
    const std::vector<std::pair<std::uint8_t, std::string>> cases{{0x16, "80 - Tracks, Double Sided"},
                                                                  {0x17, "40 - Tracks, Double Sided"},
                                                                  {0x18, "80 - Tracks, Single Sided"},
                                                                  {0x19, "40 - Tracks, Single Sided"},
                                                                  {0x20, ""}};
    for (const auto& [type, text] : cases) {
        TVMediaInfo info = dcuDisk(MediaFormat::Trd);
        info.DiskType = type;
        EXPECT_EQ(shownIn(catalogue::MediumFacts(info), FactPlace::DisketteType), text) << int(type);
    }
}

struct SumCase {
    bool hasSum;
    std::uint32_t stored;
    const char* checksum;
    bool ofTheBytesShown;
    bool highByteFirst = false;
    const char* order = "low byte first"; // the row, none without a sum
    const char* orderValue = "little-endian";
};

// An archive has no label, disk type or system sector: its files, their sectors and its sum.
TEST(MediumFacts, SclArchiveHasItsFilesSectorsAndSum)
{
    const std::vector<SumCase> cases{{true, 0x3DC, "0x000003DC, right", false},
                                     {true, 0x3DC, "0x000003DC, right", false, true, "high byte first", "big-endian"},
                                     {true, 0x13DC, "0x000013DC, wrong", true},
                                     {false, 0, "missing", true, false, nullptr, nullptr}};
    for (const SumCase& c : cases) {
        TVMediaInfo info = medium(MediaFormat::Scl);
        info.FilesTotal = 2;
        info.Autoboot = 1;
        info.BytesPerSector = 256;
        info.SclSectors = 3;
        info.SclHasSum = c.hasSum;
        info.SclStoredSum = c.stored;
        info.SclComputedSum = 0x3DC;
        info.SclSumHighByteFirst = c.highByteFirst;
        info.FilesScanned = 2;
        const auto facts = catalogue::MediumFacts(info);
        EXPECT_EQ(keys(facts), (std::vector<std::string>{"files_total", "autoboot", "sectors", "stored_sum",
                                                         "stored_sum_order", "computed_sum", "files_scanned"}));
        std::map<std::string, std::string> expected{{"Total files", "2"},
                                                    {"Autoboot feature", "present"},
                                                    {"Size on disk", "3 sectors, 768 bytes"},
                                                    {"Checksum", c.checksum}};
        if (c.ofTheBytesShown)
            expected.emplace("Checksum of the bytes", "0x000003DC");
        if (c.order != nullptr)
            expected.emplace("Checksum byte order", c.order);
        const FactValue& order = keyed(facts, "stored_sum_order").value;
        EXPECT_EQ(order.type, c.orderValue ? FactValue::Type::Text : FactValue::Type::Null);
        EXPECT_EQ(order.text, c.orderValue ? c.orderValue : "");
        EXPECT_EQ(rows(facts), expected) << c.checksum;
        EXPECT_EQ(keyed(facts, "stored_sum").value.type, c.hasSum ? FactValue::Type::Integer : FactValue::Type::Null);
        EXPECT_EQ(keyed(facts, "computed_sum").value.integer, 0x3DC);
        EXPECT_EQ(keyed(facts, "sectors").value.integer, 3);
        for (FactPlace absent :
             {FactPlace::DiskLabel, FactPlace::DisketteType, FactPlace::Comment, FactPlace::ReadOnlyBox})
            EXPECT_EQ(catalogue::FindFact(facts, absent), nullptr);
        EXPECT_EQ(shownIn(facts, FactPlace::DosType), "TR-DOS");
    }
}

TEST(MediumFacts, TapeHasItsCountsOnly)
{
    TVMediaInfo info = medium(MediaFormat::Tap);
    info.TapeBlockCount = 5;
    info.TapeFileCount = 0;
    const auto facts = catalogue::MediumFacts(info);
    EXPECT_EQ(keys(facts), (std::vector<std::string>{"block_count", "file_count"}));
    EXPECT_EQ(shownIn(facts, FactPlace::TapeBlocks), "5");
    EXPECT_EQ(shownIn(facts, FactPlace::TapeFiles), ""); // no file: an empty field
    EXPECT_EQ(keyed(facts, "file_count").value.integer, 0);
    EXPECT_EQ(catalogue::FindFact(facts, FactPlace::TzxVersion), nullptr);
    EXPECT_TRUE(rows(facts).empty());
}

// The JSON keeps every archive text by its id; the dialog's four fields show every text of the
// kind they are for (a tape of two titles or two authors names both), and none where the tape
// has no text of that kind.
TEST(MediumFacts, TzxAddsItsVersionAndEveryArchiveTextOfEachKind)
{
    TVMediaInfo info = medium(MediaFormat::Tzx);
    info.TapeBlockCount = 7;
    info.TapeFileCount = 2;
    info.TzxMajorVersion = 1;
    info.TzxMinorVersion = 5;
    info.TzxArchiveInfo = {
        {0x00, "Manic Miner"}, {0x02, "Caf\xe9"}, {0x00, "second title"}, {0x08, "x"}, {0x02, "M. Smith"}};
    const auto facts = catalogue::MediumFacts(info);
    EXPECT_EQ(keys(facts), (std::vector<std::string>{"block_count", "file_count", "tzx_version", "archive_info"}));
    EXPECT_EQ(shownIn(facts, FactPlace::TzxVersion), "1.05");
    EXPECT_EQ(keyed(facts, "tzx_version").value.text, "1.05");
    const FactValue& archive = keyed(facts, "archive_info").value;
    EXPECT_EQ(archive.type, FactValue::Type::IdTexts);
    EXPECT_EQ(archive.idTexts, info.TzxArchiveInfo);
    EXPECT_EQ(shownIn(facts, FactPlace::ArchiveTitle), "Manic Miner; second title");
    EXPECT_EQ(shownIn(facts, FactPlace::ArchiveAuthors), "Caf\xc3\xa9; M. Smith");
    EXPECT_EQ(catalogue::FindFact(facts, FactPlace::ArchivePublisher), nullptr);
    EXPECT_EQ(catalogue::FindFact(facts, FactPlace::ArchiveYear), nullptr);

    info.TzxMinorVersion = 20;
    EXPECT_EQ(shownIn(catalogue::MediumFacts(info), FactPlace::TzxVersion), "1.20");
}

TEST(MediumFacts, NoneBeforeAMediumIsLoaded) { EXPECT_TRUE(catalogue::MediumFacts(TVMediaInfo{}).empty()); }

} // namespace
