/*
 * Builds archives in memory with libarchive and searches byte buffers for a pattern. makeArchive
 * sets up the format, filter, options and passphrase, and only then opens the writer, because
 * these settings must be in place before the first output. From there libarchive hands its output
 * to collect, which appends it to the vector that makeArchive returns, while check turns failing
 * result codes into exceptions. The calling thread's locale is switched for the length of the call
 * and put back on leaving.
 */
#include "ArchiveWriter.h"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <stdexcept>

#include <locale.h>

namespace testsupport {

namespace {

// The second parameter is the pointer given to archive_write_open, here the result vector.
// Returning the full length tells libarchive that all of it was taken; a smaller number would make
// it offer the rest again.
la_ssize_t collect(struct archive*, void* out, const void* buffer, std::size_t length)
{
    auto* bytes = static_cast<imagebuilders::Bytes*>(out);
    const auto* from = static_cast<const std::uint8_t*>(buffer);
    bytes->insert(bytes->end(), from, from + length);
    return static_cast<la_ssize_t>(length);
}

void check(struct archive* a, int result)
{
    // Codes below ARCHIVE_WARN are the failures; a mere warning passes, and the archive is still
    // written.
    if (result < ARCHIVE_WARN)
        throw std::runtime_error(std::string("libarchive writer: ") + archive_error_string(a));
}

} // namespace

imagebuilders::Bytes makeArchive(ArchiveFormat format, const std::vector<ArchiveEntry>& entries,
                                 const std::string& options, const std::string& passphrase)
{
    // Names are given as UTF-8 bytes, which the writer reads through the thread's locale.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    const locale_t previous = utf8 != locale_t{} ? uselocale(utf8) : locale_t{};
    // A destructor does the restoring so that it also happens when check throws. A null handle
    // means that nothing was switched.
    struct Restore {
        locale_t previous;
        ~Restore()
        {
            if (previous != locale_t{})
                uselocale(previous);
        }
    } restore{previous};
    imagebuilders::Bytes out;
    struct archive* a = archive_write_new();
    // Marks the formats that are a bare compressed stream, with no container around the data.
    bool raw = false;
    switch (format) {
    case ArchiveFormat::Zip:
        check(a, archive_write_set_format_zip(a));
        break;
    case ArchiveFormat::SevenZip:
        check(a, archive_write_set_format_7zip(a));
        break;
    case ArchiveFormat::Tar:
        check(a, archive_write_set_format_pax_restricted(a));
        break;
    case ArchiveFormat::TarGz:
        check(a, archive_write_set_format_pax_restricted(a));
        check(a, archive_write_add_filter_gzip(a));
        break;
    case ArchiveFormat::TarBz2:
        check(a, archive_write_set_format_pax_restricted(a));
        check(a, archive_write_add_filter_bzip2(a));
        break;
    case ArchiveFormat::TarXz:
        check(a, archive_write_set_format_pax_restricted(a));
        check(a, archive_write_add_filter_xz(a));
        break;
    case ArchiveFormat::Gz:
        raw = true;
        check(a, archive_write_add_filter_gzip(a));
        break;
    case ArchiveFormat::Bz2:
        raw = true;
        check(a, archive_write_add_filter_bzip2(a));
        break;
    case ArchiveFormat::Xz:
        raw = true;
        check(a, archive_write_add_filter_xz(a));
        break;
    }
    if (raw)
        check(a, archive_write_set_format_raw(a));
    if (!options.empty())
        check(a, archive_write_set_options(a, options.c_str()));
    if (!passphrase.empty())
        check(a, archive_write_set_passphrase(a, passphrase.c_str()));
    // Without this the last block would be padded to the full block size, and the result would
    // carry extra bytes after its end.
    check(a, archive_write_set_bytes_in_last_block(a, 1));
    check(a, archive_write_open(a, &out, nullptr, collect, nullptr));
    for (const ArchiveEntry& entry : entries) {
        struct archive_entry* e = archive_entry_new();
        archive_entry_copy_pathname(e, entry.name.c_str());
        archive_entry_set_filetype(e, entry.folder ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(e, entry.folder ? 0755 : 0644);
        // The header announces the length of the data, so it must be set before the header is
        // written. A folder gets 0 even if its entry carries data.
        archive_entry_set_size(e, entry.folder ? 0 : static_cast<la_int64_t>(entry.data.size()));
        // A fixed time keeps the clock out of the archive's bytes.
        archive_entry_set_mtime(e, 1700000000, 0);
        check(a, archive_write_header(a, e));
        // archive_write_data returns a byte count or a negative error, so the result is mapped to
        // a status code that check understands.
        if (!entry.folder && !entry.data.empty())
            check(a, static_cast<int>(archive_write_data(a, entry.data.data(), entry.data.size()) < 0 ? ARCHIVE_FATAL
                                                                                                      : ARCHIVE_OK));
        archive_entry_free(e);
        // A raw stream can hold only one entry; later ones are ignored.
        if (raw)
            break;
    }
    // Closing flushes what is still buffered and writes the archive's ending through collect, so
    // the bytes are complete only after this call.
    check(a, archive_write_close(a));
    archive_write_free(a);
    return out;
}

// The position returned counts from the start of the bytes, not from the given offset. An empty
// pattern matches at that offset.
std::size_t findBytes(const imagebuilders::Bytes& bytes, const std::string& pattern, std::size_t from)
{
    // Also keeps the start iterator below from passing the end.
    if (from >= bytes.size())
        return std::string::npos;
    // Where char is signed, a pattern byte such as 0xFF would compare as -1 against 255 and never
    // match, hence the cast in the comparison.
    const auto it =
        std::search(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(), pattern.begin(), pattern.end(),
                    [](std::uint8_t b, char c) { return b == static_cast<std::uint8_t>(c); });
    return it == bytes.end() ? std::string::npos : static_cast<std::size_t>(it - bytes.begin());
}

} // namespace testsupport
