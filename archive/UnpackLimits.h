#pragma once
// The limits that the archive reader, veltrane-unpack, sets on itself before it reads a byte of an
// archive. libarchive and the libraries under it allocate what an archive's headers ask for (a
// zip's whole central directory, every entry of a 7z's header, the dictionary an xz stream
// declares), before any limit of ours applies; in a process of its own, under these limits, such
// an archive costs a numbered report instead of the program's memory.
#include <cstdint>

namespace Archive::detail {

// Address space (data on macOS, which does not enforce an address-space limit: UnpackMain.cpp).
// The largest legitimate needs, measured (scripts/bench-archive.sh), the reader's own 43 MiB of
// libraries included: a 7z made with 7z -mx=9 (a 256 MiB dictionary) 299 MiB, an xz made with
// xz -9e (64 MiB) 107 MiB, a zip of the 65,536 members that are listed 53 MiB.
inline constexpr std::uint64_t kMemoryLimit = 512ull << 20;
// CPU seconds. The slowest inflation is bzip2's of bytes that do not compress, 5 MB a second
// here: 120 s is 600 MB of those, while the largest images are megabytes, a million-block tape
// under bzip2 takes 0.3 s and the 2 GiB that a bomb of zeros is stopped at 6 s. The hard limit,
// a few seconds later, kills a reader that does not stop at the soft one.
inline constexpr std::uint64_t kCpuSeconds = 120;
inline constexpr std::uint64_t kCpuHardSeconds = kCpuSeconds + 5;
// The program waits for an answer this long before it kills the reader: twice its CPU time, for
// a reader that waits on a slow disk.
inline constexpr std::uint64_t kAnswerSeconds = 2 * kCpuSeconds;
// Lowers the memory limit (in MiB) of the reader, never raises it: how the tests show what a
// reader out of memory is reported as, with archives of a few megabytes.
inline constexpr const char* kMemoryVariable = "VELTRANE_UNPACK_MEMORY_MIB";

// AddressSanitizer reserves terabytes of address space for its shadow memory, so a sanitized
// reader cannot run under an address-space limit: it keeps its CPU limit only. It keeps the
// program's error stream too, for the sanitizers' reports; a plain reader's goes nowhere.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif
inline constexpr bool kMemoryLimited = !kSanitized;

} // namespace Archive::detail
