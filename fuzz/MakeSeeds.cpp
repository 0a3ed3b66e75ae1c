// veltrane-fuzz-seeds OUT_FOLDER: writes the small seed corpora of the fuzz targets, one
// subfolder per target, from valid images made with the test builders. Run once by hand;
// the output is committed (fuzz/corpus).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ContainerBuilders.h"
#include "ImageBuilders.h"

namespace {

using imagebuilders::basicLine;
using imagebuilders::Bytes;
using imagebuilders::DiskImageBuilder;
using imagebuilders::TapeBuilder;
using imagebuilders::TzxBuilder;

std::filesystem::path g_out;

void put(const std::string& target, const std::string& name, const Bytes& bytes)
{
    const std::filesystem::path folder = g_out / target;
    std::filesystem::create_directories(folder);
    std::ofstream file(folder / name, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        std::fprintf(stderr, "cannot write %s/%s\n", target.c_str(), name.c_str());
        std::exit(1);
    }
}

Bytes cut(Bytes bytes, std::size_t length)
{
    bytes.resize(std::min(bytes.size(), length));
    return bytes;
}

// The input of a target whose first byte chooses what the rest is.
Bytes tagged(std::uint8_t tag, Bytes bytes)
{
    bytes.insert(bytes.begin(), tag);
    return bytes;
}

// A disk with one file of every kind the type rules know something about.
DiskImageBuilder variedDisk()
{
    DiskImageBuilder disk;
    disk.diskType(25).label("SEEDDISK");
    disk.addFile("boot", 'B', 10, 300, 2);
    disk.addFile("prog", 'B', 0, 1000, 1);
    disk.addFile("screen", 'C', 16384, 6912, 27);
    disk.addFile("art", 'C', 8224, 768, 3);
    disk.addFile("tasm", 'C', 38750, 1200, 5);
    disk.addFile("$magic", 'C', 24000, 40000, 192);
    disk.addFile("page", 'C', 16640, 256, 1);
    disk.addFile("virus", 'C', 65366, 170, 1);
    disk.addFile("readme.txt", 'C', 30000, 500, 2);
    disk.addFile("rom", 'C', 100, 6912, 27);
    disk.addFile("arr", 'D', 0, 50, 1);
    disk.addFile("stream", '#', 0, 10, 1);
    disk.addFile("alasm", 'H', 0, 100, 1);
    disk.addFile("masm", 'a', 38667, 100, 1);
    disk.addFile("high\x90\x7f", static_cast<char>(0x80), 1, 2, 3);
    disk.eraseFile(3);
    return disk;
}

// A package in the PAK layout: header, the data, then the directory.
Bytes package(const std::vector<std::pair<std::string, Bytes>>& entries, bool directoryFirst = false)
{
    Bytes out(12, 0);
    auto put32 = [](Bytes& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    std::memcpy(out.data(), "PACK", 4);
    const std::size_t directoryLength = 64 * entries.size();
    std::size_t data = directoryFirst ? 12 + directoryLength : 12;
    if (directoryFirst)
        out.resize(12 + directoryLength, 0);
    std::vector<std::pair<std::size_t, std::size_t>> places;
    for (const auto& [name, bytes] : entries) {
        places.emplace_back(out.size(), bytes.size());
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    const std::size_t directory = directoryFirst ? 12 : out.size();
    if (!directoryFirst)
        out.resize(out.size() + directoryLength, 0);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::size_t at = directory + 64 * i;
        const std::string& name = entries[i].first;
        std::memcpy(out.data() + at, name.data(), std::min<std::size_t>(name.size(), 56));
        put32(out, at + 56, static_cast<std::uint32_t>(places[i].first));
        put32(out, at + 60, static_cast<std::uint32_t>(places[i].second));
    }
    (void)data;
    put32(out, 4, static_cast<std::uint32_t>(directory));
    put32(out, 8, static_cast<std::uint32_t>(directoryLength));
    return out;
}

// The BASIC lister's input: mode and source byte, two little-endian words, the program's bytes.
Bytes basicInput(std::uint8_t tag, std::uint16_t first, std::uint16_t second, const Bytes& bytes)
{
    Bytes out{tag, static_cast<std::uint8_t>(first & 0xFF), static_cast<std::uint8_t>(first >> 8),
              static_cast<std::uint8_t>(second & 0xFF), static_cast<std::uint8_t>(second >> 8)};
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: veltrane-fuzz-seeds OUT_FOLDER\n");
        return 2;
    }
    g_out = argv[1];

    // TRD: the loader reads track 0 and the size. One full 40-track image is a whole input; the
    // others are a tag (40, 80 or 160 tracks, or 3: the bytes as they are) and track 0 only, which
    // the target fills up to the tag's size (fuzz/FuzzInputs.h), so that disks of every size come
    // from small inputs; the one of no TR-DOS size fails the size check, which is a path too.
    const DiskImageBuilder varied = variedDisk();
    put("fuzz_trd", "full-40-tracks.trd", varied.trd());
    put("fuzz_trd", "track0-40-tracks.trd", tagged(0, cut(varied.trd(), 2304)));
    DiskImageBuilder far80;
    far80.diskType(23).addFile("boot", 'B', 10, 300, 2).addFileAt("last", 'C', 32768, 4096, 16, 0, 79);
    put("fuzz_trd", "track0-80-tracks.trd", tagged(1, cut(far80.trd(), 2304)));
    DiskImageBuilder far160;
    far160.diskType(22).formatMark(0xF009).addFileAt("last", 'C', 32768, 512, 2, 14, 159);
    put("fuzz_trd", "track0-160-tracks.trd", tagged(2, cut(far160.trd(), 2304)));
    put("fuzz_trd", "no-trdos-size.trd", tagged(3, cut(DiskImageBuilder().diskType(25).trd(), 2304)));

    // FDI: track 0's data only, so each image stays a few KB.
    DiskImageBuilder::FdiOptions small;
    small.cylinders = 40;
    small.heads = 1;
    small.omitTrackData = true;
    small.comment = "seed";
    put("fuzz_fdi", "varied.fdi", varied.fdi(small));
    DiskImageBuilder::FdiOptions odd = small;
    odd.extraHeaderLength = 4;
    odd.sectorFlags = 0x06;
    odd.sectorOrder = {15, 16, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    odd.writeProtect = 5;
    put("fuzz_fdi", "extra-header-dump-order.fdi",
        DiskImageBuilder().diskType(25).addFile("x", 'B', 0, 10, 1).fdi(odd));
    DiskImageBuilder::FdiOptions bad = small;
    bad.badSectorIndex = 8;
    put("fuzz_fdi", "bad-system-sector.fdi", DiskImageBuilder().diskType(25).fdi(bad));

    // Tapes: the first byte picks the framing (even TAP, odd SPC).
    TapeBuilder tape;
    tape.header(0, "program", 20, 10, 20).data(20);
    tape.header(3, "screen", 6912 / 64, 16384, 32768).data(6912 / 64);
    tape.header(1, "numbers", 5, 0x8100, 0).data(5);
    tape.header(2, "chars", 5, 0xC200, 0).data(5);
    tape.data(7, 0x42);
    tape.block(0, Bytes(18, 1));
    tape.header(0, "lonely", 100, 0, 0);
    put("fuzz_tape", "varied.tap", tagged(0, tape.tap()));
    put("fuzz_tape", "varied.spc", tagged(1, tape.spc()));
    put("fuzz_tape", "one-file.tap", tagged(0, TapeBuilder().file("game", 40).tap()));
    put("fuzz_tape", "empty.tap", Bytes{0});

    // SCL: the varied files, one with its data and a wrong sum, and an archive without files.
    put("fuzz_scl", "varied.scl", varied.scl());
    DiskImageBuilder withData;
    withData.addFileData("boot", 'B', 40, 30, Bytes(40, 0x0D)).addFile("code", 'C', 32768, 600, 3);
    put("fuzz_scl", "data-wrong-sum.scl", withData.scl(1));
    put("fuzz_scl", "no-files.scl", DiskImageBuilder().scl());

    // The containers hold the first cylinders of a TR-DOS disk (the files on track 1 and 2), and
    // a +3 disk; the +3 reader's seeds are that disk's sectors.
    {
        DiskImageBuilder files;
        files.addFile("boot", 'B', 120, 100, 1).addFile("screen", 'C', 16384, 6912, 27).addFile("gone", 'D', 0, 40, 1);
        files.eraseFile(2);
        imagebuilders::RawDisk firstCylinders = imagebuilders::rawFromTrd(files.trd());
        firstCylinders.cylinders = 2;
        firstCylinders.bytes.resize(4u * 4096);
        imagebuilders::ContainerOptions options;
        options.comment = "seed";
        put("fuzz_container", "trdos.dsk", imagebuilders::extendedDsk(firstCylinders));
        put("fuzz_container", "trdos-standard.dsk", imagebuilders::cpcDsk(firstCylinders));
        put("fuzz_container", "trdos.td0", imagebuilders::teleDisk(firstCylinders, options));
        put("fuzz_container", "trdos-advanced.td0",
            imagebuilders::teleDiskAdvanced(imagebuilders::teleDisk(firstCylinders)));
        put("fuzz_container", "trdos.imd", imagebuilders::imageDisk(firstCylinders, options));
        imagebuilders::Plus3DiskBuilder plus3;
        plus3.add(0, "DISK", "", imagebuilders::plus3File(0, basicLine(10, "\xF5\"HI\""), 10, 8));
        plus3.add(3, "RAW", "BIN", Bytes(3000, 0x42)).add(0, "GONE", "", Bytes(100, 1)).erase(2);
        imagebuilders::RawDisk disk = plus3.disk();
        put("fuzz_plus3", "plus3.raw", Bytes(disk.bytes.begin(), disk.bytes.begin() + 4 * 9 * 512));
        disk.cylinders = 4;
        disk.bytes.resize(4u * 9 * 512);
        put("fuzz_container", "plus3.dsk", imagebuilders::extendedDsk(disk));
    }

    // TZX: a block of every ID, the tape above as standard speed blocks with texts around it,
    // and data blocks that a TAP block could not hold.
    put("fuzz_tzx", "every-block.tzx", TzxBuilder::everyBlock().tzx());
    put("fuzz_tzx", "tape.tzx",
        TzxBuilder(1, 10)
            .archiveInfo({{0x00, "Seed"}, {0x03, "2024"}})
            .groupStart("Files")
            .tape(tape)
            .block(0x22, {})
            .pause(0)
            .tzx());
    put("fuzz_tzx", "long-data.tzx", TzxBuilder().standard({}).pureData(Bytes(65536, 0x55)).turbo({0xFF}).tzx());

    // Catalogues: the first 2304 bytes of track 0 (the target builds the rest of the disk).
    put("fuzz_catalogue", "varied", cut(varied.trd(), 2304));
    put("fuzz_catalogue", "full-128", cut(DiskImageBuilder().diskType(25).noEndMarker(true).trd(), 2304));
    put("fuzz_catalogue", "filler-128", cut(DiskImageBuilder().diskType(25).noEndMarker(false).trd(), 2304));

    // Packages: names the window asks for, a duplicate, a name field without NUL, a remainder.
    const Bytes picture{'B', 'M', 1, 2, 3, 4};
    put("fuzz_pak", "two-entries.pak", package({{"Glyphs/c16/SortUp.bmp", picture}, {"Icons/TAPtape.ico", picture}}));
    put("fuzz_pak", "directory-first.pak",
        package({{"Glyphs/c16/Ball_red.bmp", picture}, {"Glyphs/c16/Ball_red.bmp", picture}}, true));
    put("fuzz_pak", "long-name.pak", package({{std::string(56, 'a'), picture}, {std::string(55, 'a'), picture}}));
    Bytes remainder = package({{"missing/entry.bmp", picture}});
    remainder.resize(remainder.size() + 60, 0);
    remainder[8] = static_cast<std::uint8_t>(64 + 60);
    put("fuzz_pak", "remainder.pak", remainder);
    put("fuzz_pak", "empty-directory.pak", package({}));

    // BASIC: keywords, a number with its hidden form, controls, UDGs and block graphics, then
    // variables; the same as a TR-DOS file; a 48K reading; a line that runs past the end.
    Bytes program = basicLine(10, "\xF5\"a\x10\x02\x16\x01\x02\x90\xA3\x80\x8F\":\xA4\"x\"");
    const Bytes number = basicLine(20, std::string("\xF1"
                                                   "a=1.5\x0E\x81\x40\x00\x00\x00:\xEA\xA3\x60\x7F",
                                                   17));
    program.insert(program.end(), number.begin(), number.end());
    const auto programLength = static_cast<std::uint16_t>(program.size());
    Bytes withVariables = program;
    withVariables.insert(withVariables.end(), {0x61, 0, 0, 7, 0, 0});
    put("fuzz_basic", "tape.bin", basicInput(0, 10, programLength, withVariables));
    const Bytes trDos = imagebuilders::trDosBasic(withVariables, 10);
    put("fuzz_basic", "disk.bin",
        basicInput(2, static_cast<std::uint16_t>(withVariables.size()), programLength, trDos));
    put("fuzz_basic", "udgs-48k.bin", basicInput(1, 32768, programLength, program));
    put("fuzz_basic", "cut-line.bin", basicInput(0, 0, programLength, cut(program, program.size() - 5)));

    // The content reader: the first byte picks the format (0 TRD, 1 FDI, 2 TAP, 3 SPC, 4 SCL,
    // 5 TZX). The TRD is the start of a disk (the target fills in the rest); the FDIs have two
    // tracks, so that a file on track 1 is there and one further on is not; the tape has a block
    // whose checksum is wrong; the TZX has data blocks of all three kinds between others.
    DiskImageBuilder files;
    files.diskType(25)
        .addFileData("code", 'C', 32768, 600, Bytes(600, 0x5A))
        .addFileData("basic", 'B', 110, 100, cut(trDos, 114))
        .addFileData("screen", 'C', 16384, 6912, Bytes(6912, 0x81))
        .addFileAt("early", 'C', 30000, 300, 2, 9, 0)
        .addFileAt("far", 'C', 30000, 300, 2, 0, 30);
    put("fuzz_reader", "files.trd", tagged(0, cut(files.trd(), 8 * 4096)));
    DiskImageBuilder::FdiOptions twoTracks;
    twoTracks.cylinders = 2;
    twoTracks.heads = 1;
    put("fuzz_reader", "files.fdi", tagged(1, files.fdi(twoTracks)));
    DiskImageBuilder::FdiOptions interleaved = twoTracks;
    interleaved.sectorOrder = {1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 8, 16};
    interleaved.badSectorIndex = 10;
    interleaved.sectorFlags = 0x06;
    put("fuzz_reader", "interleaved-bad.fdi", tagged(1, files.fdi(interleaved)));
    Bytes wrongSum = tape.tap();
    wrongSum.back() ^= 0x5A;
    put("fuzz_reader", "wrong-checksum.tap", tagged(2, wrongSum));
    put("fuzz_reader", "varied.spc", tagged(3, tape.spc()));
    put("fuzz_reader", "files.scl", tagged(4, files.scl()));
    TzxBuilder tzxBlocks;
    tzxBlocks.text("seed").tape(tape).turbo(Bytes{0xFF, 1, 2, 3, 0}).pause(100).pureData(Bytes{0x42, 7, 0x45});
    put("fuzz_reader", "blocks.tzx", tagged(5, tzxBlocks.tzx()));
    return 0;
}
