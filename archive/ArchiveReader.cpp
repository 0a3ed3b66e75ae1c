#include "ArchiveReader.h"

#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <new>

#include <locale.h>

#include "MemberName.h"

namespace Archive::detail {

namespace {

// libarchive turns the names it reads into the locale's character set; under a UTF-8 locale for
// the thread it leaves UTF-8 names UTF-8, and converts the zip names that do not say UTF-8 from
// CP437, whatever locale the program runs in (the lister often runs in "C", which has no
// characters beyond ASCII to convert to).
class Utf8Names {
public:
    Utf8Names()
    {
        static const locale_t utf8 = makeUtf8Locale();
        if (utf8 != locale_t{})
            m_previous = uselocale(utf8);
    }
    ~Utf8Names()
    {
        if (m_previous != locale_t{})
            uselocale(m_previous);
    }
    Utf8Names(const Utf8Names&) = delete;
    Utf8Names& operator=(const Utf8Names&) = delete;

private:
    static locale_t makeUtf8Locale()
    {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            if (const locale_t locale = newlocale(LC_CTYPE_MASK, name, locale_t{}); locale != locale_t{})
                return locale;
        }
        return locale_t{};
    }

    locale_t m_previous{};
};

la_ssize_t readCallback(struct archive*, void* reader, const void** block)
{
    return static_cast<la_ssize_t>(static_cast<Reader*>(reader)->readBlock(block));
}

la_int64_t skipCallback(struct archive*, void* reader, la_int64_t request)
{
    return static_cast<Reader*>(reader)->skipBytes(request);
}

la_int64_t seekCallback(struct archive*, void* reader, la_int64_t offset, int whence)
{
    return static_cast<Reader*>(reader)->seekTo(offset, whence);
}

bool says(std::string_view text, std::string_view words) { return text.find(words) != std::string_view::npos; }

} // namespace

Reader::Reader(FileStreaming::FileStreamRef& file, const ArchiveName& name) : m_file(file), m_name(name) {}

Reader::~Reader()
{
    if (m_archive != nullptr)
        archive_read_free(m_archive);
}

bool Reader::open()
{
    Utf8Names names;
    m_archive = archive_read_new();
    if (m_archive == nullptr)
        throw std::bad_alloc();
    if (m_name.kind == Kind::OneImage) {
        archive_read_support_format_raw(m_archive);
    } else {
        archive_read_support_format_zip(m_archive);
        archive_read_support_format_7zip(m_archive);
        archive_read_support_format_rar(m_archive);
        archive_read_support_format_rar5(m_archive);
        archive_read_support_format_tar(m_archive);
        archive_read_set_options(m_archive, "zip:hdrcharset=CP437");
    }
    archive_read_support_filter_gzip(m_archive);
    archive_read_support_filter_bzip2(m_archive);
    archive_read_support_filter_xz(m_archive);
    archive_read_set_read_callback(m_archive, readCallback);
    archive_read_set_skip_callback(m_archive, skipCallback);
    archive_read_set_seek_callback(m_archive, seekCallback);
    archive_read_set_callback_data(m_archive, this);
    m_entry = -1;
    m_metEnd = false;
    if (!m_file || !FileStreaming::SeekFileStream(m_file, 0)) {
        m_streamFailed = true;
        return false;
    }
    if (archive_read_open1(m_archive) != ARCHIVE_OK) {
        reportFailure({});
        return false;
    }
    if (m_name.kind == Kind::OneImage && !compressed()) {
        // The raw reader takes any bytes; a file named .gz that is not compressed is no such file.
        ReportUnitError(msgDamagedArchive, "it is not compressed", veltrane::DialogType::Error);
        return false;
    }
    return true;
}

bool Reader::next(Member& member, bool& atEnd)
{
    Utf8Names names;
    atEnd = false;
    for (;;) {
        struct archive_entry* entry = nullptr;
        const int result = archive_read_next_header(m_archive, &entry);
        if (result == ARCHIVE_EOF) {
            atEnd = true;
            return false;
        }
        if (result < ARCHIVE_WARN) {
            reportFailure({});
            return false;
        }
        ++m_entry;
        if (archive_entry_filetype(entry) != AE_IFREG)
            continue; // folders, links and devices hold no image
        member = Member{};
        member.index = m_entry;
        if (m_name.kind == Kind::OneImage) {
            member.name = m_name.imageName;
        } else {
            const char* stored = archive_entry_pathname(entry);
            if (stored == nullptr)
                stored = archive_entry_pathname_utf8(entry);
            member.name = MemberNameText(stored != nullptr ? stored : "?");
            if (archive_entry_size_is_set(entry))
                member.size = archive_entry_size(entry);
        }
        member.encrypted = archive_entry_is_encrypted(entry) != 0;
        // The zip reader warns when the central directory and the local header give two sizes:
        // neither is to be trusted, and the member is refused when it is read.
        if (result == ARCHIVE_WARN) {
            const char* text = archive_error_string(m_archive);
            member.sizeInconsistent = text != nullptr && says(text, "nconsistent");
        }
        return true;
    }
}

std::int64_t Reader::read(std::uint8_t* destination, std::int64_t count, const Member& member)
{
    const la_ssize_t got = archive_read_data(m_archive, destination, static_cast<std::size_t>(count));
    if (got >= 0)
        return got;
    reportFailure(member.name);
    return -1;
}

bool Reader::seekMember(const Member& wanted, Member& found)
{
    bool atEnd = false;
    while (next(found, atEnd)) {
        if (found.index < wanted.index)
            continue;
        if (found.index == wanted.index && found.name == wanted.name)
            return true;
        break;
    }
    if (atEnd || found.index >= wanted.index)
        ReportUnitError(msgMemberNotFound, wanted.name, veltrane::DialogType::Error);
    return false;
}

std::int64_t Reader::fileBytesRead() const { return archive_filter_bytes(m_archive, -1); }

bool Reader::isZip() const { return archive_format(m_archive) == ARCHIVE_FORMAT_ZIP; }

bool Reader::compressed() const { return archive_filter_code(m_archive, 0) != ARCHIVE_FILTER_NONE; }

std::int64_t Reader::readBlock(const void** block)
{
    *block = nullptr;
    const std::uint8_t* data = nullptr;
    std::int32_t available = 0;
    if (!m_file || !FileStreaming::ViewFileStream(m_file, data, available)) {
        m_streamFailed = true;
        return -1;
    }
    if (available == 0) {
        m_metEnd = true;
        return 0;
    }
    // The view stays valid until the next read of the stream; a seek only moves the position.
    if (!FileStreaming::SeekFileStream(m_file, FileStreaming::FileStreamPosition(m_file) + available)) {
        m_streamFailed = true;
        return -1;
    }
    m_metEnd = false;
    *block = data;
    return available;
}

std::int64_t Reader::skipBytes(std::int64_t request)
{
    if (!m_file || request < 0)
        return 0;
    const std::int64_t position = FileStreaming::FileStreamPosition(m_file);
    const std::int64_t size = FileStreaming::FileStreamSize(m_file);
    const std::int64_t target = request > size - position ? size : position + request;
    if (!FileStreaming::SeekFileStream(m_file, static_cast<std::int32_t>(target))) {
        m_streamFailed = true;
        return ARCHIVE_FATAL;
    }
    return target - position;
}

std::int64_t Reader::seekTo(std::int64_t offset, int whence)
{
    if (!m_file)
        return ARCHIVE_FATAL;
    const std::int64_t size = FileStreaming::FileStreamSize(m_file);
    std::int64_t target = offset;
    if (whence == SEEK_CUR)
        target += FileStreaming::FileStreamPosition(m_file);
    else if (whence == SEEK_END)
        target += size;
    // Past the end is where a seek of libarchive's may point when it probes; it reads nothing there.
    if (target < 0)
        return ARCHIVE_FATAL;
    if (target > size)
        target = size;
    if (!FileStreaming::SeekFileStream(m_file, static_cast<std::int32_t>(target))) {
        m_streamFailed = true;
        return ARCHIVE_FATAL;
    }
    m_metEnd = false;
    return target;
}

void Reader::reportFailure(std::string_view memberName)
{
    if (m_streamFailed)
        return; // the file stream has reported why
    const char* said = archive_error_string(m_archive);
    std::string reason = said != nullptr ? said : "no reason given";
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '.' || reason.back() == ' '))
        reason.pop_back();
    const veltrane::DialogType error = veltrane::DialogType::Error;
    if (archive_errno(m_archive) == ENOMEM)
        throw std::bad_alloc();
    if (says(reason, "assphrase") || says(reason, "ncrypt"))
        ReportUnitError(msgEncryptedMember, memberName, error);
    else if (m_metEnd || says(reason, "runcated") || says(reason, "remature end"))
        ReportUnitError(msgArchiveCut, reason, error);
    else if (says(reason, "nsupported") || says(reason, "not supported"))
        ReportUnitError(msgUnsupportedMethod, reason, error);
    else if (says(reason, "wrong size") || says(reason, "nconsistent"))
        ReportUnitError(msgSizeDisagrees, reason, error);
    else
        ReportUnitError(msgDamagedArchive, reason, error);
}

} // namespace Archive::detail
