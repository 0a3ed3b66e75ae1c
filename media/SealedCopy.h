#pragma once
// A copy of an image's bytes that a library which only opens files by name can read, without
// ever being given the image's own name: an anonymous file in memory, sealed against every
// write, shrinking and growing, and named by its descriptor. A library that opens it for
// writing gets nothing it can write with, and no file of the image's folder is ever touched.
#include <cstddef>
#include <cstdint>
#include <string>

namespace zxMedia {

class SealedCopy {
public:
    SealedCopy() = default;
    ~SealedCopy();
    SealedCopy(const SealedCopy&) = delete;
    SealedCopy& operator=(const SealedCopy&) = delete;

    // Makes the sealed copy of `size` bytes; false where the system has no sealed memory files
    // (then nothing is made).
    bool Make(const std::uint8_t* bytes, std::size_t size);
    // The name under which the copy opens; empty before Make succeeded.
    const std::string& Path() const { return m_path; }

private:
    int m_fd = -1;
    std::string m_path;
};

} // namespace zxMedia
