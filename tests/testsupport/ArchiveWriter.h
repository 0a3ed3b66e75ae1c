#pragma once
// Archives made in memory by libarchive's writer, for the tests of images inside archives.
#include <cstdint>
#include <string>
#include <vector>

#include "ImageBuilders.h"

namespace testsupport {

struct ArchiveEntry {
    std::string name; // the bytes stored as the entry's name
    imagebuilders::Bytes data;
    bool folder = false;
};

enum class ArchiveFormat { Zip, SevenZip, Tar, TarGz, TarBz2, TarXz, Gz, Bz2, Xz };

// The entries as an archive of that format (Gz, Bz2 and Xz compress the first entry's data
// alone). `options` go to the writer as libarchive's option string ("zip:encryption=zipcrypt");
// `passphrase` encrypts where the options ask for it.
imagebuilders::Bytes makeArchive(ArchiveFormat format, const std::vector<ArchiveEntry>& entries,
                                 const std::string& options = {}, const std::string& passphrase = {});

// The offset of the first occurrence of `pattern` in `bytes` at or after `from`, or npos.
std::size_t findBytes(const imagebuilders::Bytes& bytes, const std::string& pattern, std::size_t from = 0);

} // namespace testsupport
