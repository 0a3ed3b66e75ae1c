#pragma once
// Host file names made from ZX names: safe on every file system the program runs on, and unique
// within one extraction.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace extraction {

// The part of a file name before its extension, from the display text (Windows-1252) of a ZX name,
// as UTF-8: the characters some host file system refuses (/ \ : * ? " < > |, NUL and the other
// controls) become '_'; trailing spaces and dots go, and a leading '.' or '-' becomes '_'; a name
// that is one of Windows' reserved device names (CON, NUL, COM1 ...), with or without an extension,
// gets a '_' after it; a name left empty becomes "file_" and the record's index ("file_007").
std::string HostBaseName(std::string_view displayName, std::size_t index);

// An extension (".tap", ".$C") with the same characters made safe; the part after the dot is
// never empty.
std::string HostExtension(std::string_view displayExtension);

// Gives each name of an extraction once: a name met before, whatever the case of its ASCII
// letters (some file systems ignore it), gets " (2)", " (3)" ... before its extension. Only a
// 64-bit hash of each name is kept, in an open table of them, and a counter for a name that came
// more than once: a million names cost some 16 to 32 bytes each, less than their catalogue rows.
class NameRegistry {
public:
    std::string unique(const std::string& base, const std::string& extension);
    // Room for this many names at once, so that the table is not copied as it fills.
    void reserve(std::size_t names);

private:
    bool insert(std::uint64_t key); // false when it was there
    void resize(std::size_t size);  // a power of two

    std::vector<std::uint64_t> m_slots; // 0: free
    std::size_t m_used = 0;
    std::unordered_map<std::uint64_t, std::uint32_t> m_next; // a repeated name's hash -> the next number to try
};

} // namespace extraction
