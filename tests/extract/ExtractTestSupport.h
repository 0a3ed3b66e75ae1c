#pragma once
// What the extraction tests share: a Hobeta reader and a TAP reader of their own (so that the
// forms are read back by code that did not write them), a target that keeps the files in memory,
// and a medium loaded from a built image.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Extract.h"
#include "ImageBuilders.h"
#include "ReportUnitError.h"
#include "zxMedia.h"

namespace extracttest {

using imagebuilders::Bytes;

// Bytes that say where they are, a salt apart from those of another file.
inline Bytes numbered(std::size_t count, unsigned salt = 0)
{
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 11 + salt) & 0xFF);
    return bytes;
}

inline Bytes cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The texts of the reports a sink kept, in order.
inline std::vector<std::string> textsOf(const veltrane::CapturingReportSink& sink)
{
    std::vector<std::string> texts;
    for (const veltrane::Report& report : sink.reports)
        texts.push_back(report.text);
    return texts;
}

inline std::uint16_t wordAt(const Bytes& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// A Hobeta file as its header says: the catalogue fields, the stored checksum beside the one its
// bytes give (257 times the sum of the 15 bytes, plus 0 + 1 + ... + 14), and the sectors after it.
struct Hobeta {
    zxMedia::TDisk_FileHeader entry;
    std::uint16_t storedChecksum = 0;
    std::uint16_t computedChecksum = 0;
    std::uint8_t zeroByte = 0xFF;
    Bytes sectors;
    bool wholeSectors = false; // the file holds exactly the sectors its header counts
};

inline bool readHobeta(const Bytes& file, Hobeta& hobeta)
{
    if (file.size() < 17)
        return false;
    hobeta.entry.Name.assign(file.begin(), file.begin() + 8);
    hobeta.entry.FileType = file[8];
    hobeta.entry.Start = wordAt(file, 9);
    hobeta.entry.Length = wordAt(file, 11);
    hobeta.zeroByte = file[13];
    hobeta.entry.SectorCount = file[14];
    hobeta.storedChecksum = wordAt(file, 15);
    unsigned sum = 0;
    for (std::size_t i = 0; i < 15; ++i)
        sum += file[i];
    hobeta.computedChecksum = static_cast<std::uint16_t>((sum * 257u + 105u) & 0xFFFF);
    hobeta.sectors.assign(file.begin() + 17, file.end());
    hobeta.wholeSectors = hobeta.sectors.size() == hobeta.entry.SectorCount * 256u;
    return true;
}

// The blocks of a TAP file, each from its flag to its checksum; false when a length runs past the end.
inline bool readTap(const Bytes& tap, std::vector<Bytes>& blocks)
{
    blocks.clear();
    std::size_t at = 0;
    while (at + 2 <= tap.size()) {
        const std::size_t length = wordAt(tap, at);
        if (at + 2 + length > tap.size())
            return false;
        blocks.emplace_back(tap.begin() + static_cast<std::ptrdiff_t>(at + 2),
                            tap.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
        at += 2 + length;
    }
    return at == tap.size();
}

// Keeps every file written; names listed in `taken` count as there already.
class MemoryTarget : public extraction::Target {
public:
    bool exists(const std::string& name) override { return taken.count(name) != 0; }
    bool write(const std::string& name, const Bytes& bytes, bool replace) override
    {
        if (exists(name) && !replace)
            return false;
        files.emplace_back(name, bytes);
        return true;
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> all;
        for (const auto& file : files)
            all.push_back(file.first);
        return all;
    }
    const Bytes& bytesOf(const std::string& name) const
    {
        for (const auto& file : files) {
            if (file.first == name)
                return file.second;
        }
        static const Bytes none;
        ADD_FAILURE() << "no file " << name;
        return none;
    }

    std::map<std::string, bool> taken;
    std::vector<std::pair<std::string, Bytes>> files;
};

// A medium loaded from an image written into a folder of its own, with the reports captured.
class LoadedImage {
public:
    bool load(const std::string& name, const Bytes& bytes)
    {
        path = folder.write(name, bytes);
        veltrane::ScopedReportSink guard(sink);
        return zxMedia::LoadImageFile(path, media) == zxMedia::LoadResult::Loaded;
    }

    // The whole plan run into the target with the reports captured.
    extraction::Tally run(extraction::Selection selection, extraction::Form form, extraction::Target& target,
                          const extraction::RunOptions& options = {})
    {
        veltrane::ScopedReportSink guard(sink);
        extraction::Plan plan(media, std::move(selection), form);
        return extraction::Run(media, plan, target, options);
    }

    std::vector<std::string> reportTexts() const { return textsOf(sink); }

    imagebuilders::TempDir folder;
    std::string path;
    zxMedia::MediaState media;
    veltrane::CapturingReportSink sink;
};

inline std::string extractReport(std::uint16_t id, std::string_view callerText = {})
{
    return veltrane::formatUnitReport(extraction::Reporter, id, callerText);
}

} // namespace extracttest
