/*
 * Makes host file names from display names in two steps. HostBaseName and HostExtension first
 * clean the two parts of a name independently, without shared state; NameRegistry::unique then
 * joins them and numbers repeats. The registry remembers each name it gave out as a case-folded
 * hash in an open-addressed table, so one registry has to serve a whole extraction for its names
 * to be distinct.
 */
#include "HostNames.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "DisplayText.h"

namespace extraction {

namespace {

// Refused by Windows, FAT or exFAT in a file name; '/' and NUL everywhere.
bool refused(unsigned char c)
{
    constexpr std::string_view kRefused = "/\\:*?\"<>|";
    // Bytes from 0x80 up pass, so the multi-byte characters of UTF-8 text survive a check made
    // byte by byte.
    return c < 0x20 || c == 0x7F || kRefused.find(static_cast<char>(c)) != std::string_view::npos;
}

std::string safeCharacters(std::string_view displayText)
{
    std::string text = veltrane::cp1252ToUtf8(displayText);
    for (char& c : text) {
        if (refused(static_cast<unsigned char>(c)))
            c = '_';
    }
    return text;
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}

// Windows opens the device, not a file, for these names, whatever extension follows them.
bool reservedOnWindows(std::string_view stem)
{
    static constexpr std::array<std::string_view, 6> kDevices{"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const std::string_view device : kDevices) {
        if (equalsIgnoringCase(stem, device))
            return true;
    }
    // Covers COM0 to COM9 and LPT0 to LPT9; a longer stem such as COM10 is an ordinary name.
    if (stem.size() == 4 && stem[3] >= '0' && stem[3] <= '9')
        return equalsIgnoringCase(stem.substr(0, 3), "COM") || equalsIgnoringCase(stem.substr(0, 3), "LPT");
    return false;
}

// The parts are hashed as one run, so "a" with ".b" equals "a.b" with nothing, just as the joined
// file names do.
std::uint64_t foldedHash(std::string_view a, std::string_view b)
{
    std::uint64_t hash = 14695981039346656037ULL; // FNV-1a
    for (const std::string_view part : {a, b}) {
        for (const char c : part) {
            hash ^= static_cast<unsigned char>(asciiLower(c));
            hash *= 1099511628211ULL;
        }
    }
    return hash;
}

} // namespace

std::string HostBaseName(std::string_view displayName, std::size_t index)
{
    std::string name = safeCharacters(displayName);
    // Trimming comes before the test for an empty name, so a name of dots alone, such as "...",
    // ends as the numbered fallback.
    while (!name.empty() && (name.back() == ' ' || name.back() == '.'))
        name.pop_back();
    if (!name.empty() && (name.front() == '.' || name.front() == '-'))
        name.front() = '_';
    if (name.empty()) {
        char fallback[32];
        std::snprintf(fallback, sizeof fallback, "file_%03zu", index);
        return fallback;
    }
    // The device name is the part before the first dot, less the spaces that end it.
    std::size_t stemEnd = name.find('.');
    if (stemEnd == std::string::npos)
        stemEnd = name.size();
    std::size_t trimmed = stemEnd;
    while (trimmed > 0 && name[trimmed - 1] == ' ')
        --trimmed;
    // The '_' goes right behind the device name, before any spaces and the dot: "con.txt" becomes
    // "con_.txt".
    if (reservedOnWindows(std::string_view(name).substr(0, trimmed)))
        name.insert(trimmed, 1, '_');
    return name;
}

std::string HostExtension(std::string_view displayExtension)
{
    std::string text = safeCharacters(displayExtension);
    if (text.empty() || text.front() != '.')
        text.insert(text.begin(), '.');
    // The first dot is kept by the size test; an empty extension or one of dots alone therefore
    // ends as "._".
    while (text.size() > 1 && (text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    if (text.size() == 1)
        text += '_';
    return text;
}

bool NameRegistry::insert(std::uint64_t key)
{
    if (key == 0)
        key = 1; // 0 marks a free slot
    // Keeps the table at most half full, so the probe below finds a free slot and ends. With 64
    // slots, the 33rd key asks for 66 and doubles the table to 128.
    if ((m_used + 1) * 2 > m_slots.size())
        resize(std::max<std::size_t>(64, m_slots.size() * 2));
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = key & mask;; at = (at + 1) & mask) {
        if (m_slots[at] == key)
            return false;
        if (m_slots[at] == 0) {
            m_slots[at] = key;
            ++m_used;
            return true;
        }
    }
}

// Takes the total number of names, not an addition: 100 names give 256 slots. Doubling from 64 or
// the present size keeps the power of two that the masks need.
void NameRegistry::reserve(std::size_t names)
{
    std::size_t size = std::max<std::size_t>(64, m_slots.size());
    while (size < 2 * names)
        size *= 2;
    if (size > m_slots.size())
        resize(size);
}

void NameRegistry::resize(std::size_t size)
{
    std::vector<std::uint64_t> old(size, 0);
    // The zeroed table becomes m_slots and the old keys are placed anew, as their slots depend on
    // the mask. They are already distinct, so no comparison is needed and m_used stays the same.
    old.swap(m_slots);
    const std::size_t mask = m_slots.size() - 1;
    for (const std::uint64_t key : old) {
        if (key == 0)
            continue;
        std::size_t at = key & mask;
        while (m_slots[at] != 0)
            at = (at + 1) & mask;
        m_slots[at] = key;
    }
}

// Two different names with the same hash count as a repeat, which costs a needless number but
// never a duplicate.
std::string NameRegistry::unique(const std::string& base, const std::string& extension)
{
    const std::uint64_t key = foldedHash(base, extension);
    if (insert(key))
        return base + extension;
    // The counter starts at 2 and lives on between calls, so many repeats do not retry old
    // numbers. If "GAME (2)" was already given out, the loop moves on to "GAME (3)"; numbered
    // names are registered too.
    std::uint32_t& next = m_next.try_emplace(key, 2).first->second;
    for (;;) {
        const std::string numbered = base + " (" + std::to_string(next++) + ")";
        if (insert(foldedHash(numbered, extension)))
            return numbered + extension;
    }
}

} // namespace extraction
