#pragma once
// A copy of an image's bytes that a library which only opens files by name can read, without
// ever being given the image's own name. libdsk opens its files for writing where it may, so the
// copy is all it can ever write to:
// - on Linux, an anonymous file in memory, sealed against every write, shrinking and growing,
//   and named by its descriptor: a library that opens it for writing gets nothing it can write
//   with;
// - elsewhere (macOS and the BSDs have no sealed files that open by name), and where the sealed
//   file cannot be made or named, a file in a private folder of its own in the temporary folder
//   (made by mkdtemp, mode 0700; the copy mode 0400), removed with the object: whatever the
//   library does, it does to that copy.
// No file of the image's folder is ever touched.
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

    // Makes the copy of `size` bytes: sealed where the system can, else in a private folder.
    // False when neither can be made: nothing is left, and Error() says why.
    bool Make(const std::uint8_t* bytes, std::size_t size);
    // The copy in a private folder, as Make makes it where no sealed file can be had.
    bool MakeInPrivateFolder(const std::uint8_t* bytes, std::size_t size);

    // The name under which the copy opens; empty before Make succeeded.
    const std::string& Path() const { return m_path; }
    // The private folder that holds the copy; empty for a sealed copy.
    const std::string& Folder() const { return m_folder; }
    // Why the last Make failed: what could not be made, and the system's reason.
    const std::string& Error() const { return m_error; }

private:
    bool fail(const std::string& what, int error);
    void release();

    int m_fd = -1;
    std::string m_path;
    std::string m_folder;
    std::string m_error;
};

} // namespace zxMedia
