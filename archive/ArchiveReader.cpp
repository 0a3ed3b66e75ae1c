#include "ArchiveReader.h"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <new>

#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileStreaming.h"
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

Reader::Reader(int fd, const ArchiveName& name, AnswerWriter& answer) : m_fd(fd), m_name(name), m_answer(answer) {}

Reader::~Reader()
{
    if (m_archive != nullptr)
        archive_read_free(m_archive);
}

void Reader::report(ReportUnit unit, std::uint16_t id, std::string_view text, veltrane::DialogType type)
{
    m_answer.report(unit, id, text, type);
}

bool Reader::open()
{
    Utf8Names names;
    if (m_archive != nullptr)
        archive_read_free(m_archive);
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
    m_position = 0;
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        m_streamFailed = true;
        report(ReportUnit::FileStreaming, FileStreaming::msgReadingError, {}, veltrane::DialogType::Error);
        return false;
    }
    if (st.st_size > kImageLimit) {
        m_streamFailed = true;
        report(ReportUnit::FileStreaming, FileStreaming::msgFileTooLarge, {}, veltrane::DialogType::Error);
        return false;
    }
    m_size = st.st_size;
    m_block.resize(64 * 1024);
    if (archive_read_open1(m_archive) != ARCHIVE_OK) {
        reportFailure({});
        return false;
    }
    if (m_name.kind == Kind::OneImage && !compressed()) {
        // The raw reader takes any bytes; a file named .gz that is not compressed is no such file.
        report(ReportUnit::Archive, msgDamagedArchive, "it is not compressed", veltrane::DialogType::Error);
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
            member.name = FitName(MemberNameText(stored != nullptr ? stored : "?"));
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
        report(ReportUnit::Archive, msgMemberNotFound, wanted.name, veltrane::DialogType::Error);
    return false;
}

std::int64_t Reader::fileBytesRead() const { return archive_filter_bytes(m_archive, -1); }

bool Reader::isZip() const { return archive_format(m_archive) == ARCHIVE_FORMAT_ZIP; }

bool Reader::compressed() const { return archive_filter_code(m_archive, 0) != ARCHIVE_FILTER_NONE; }

std::int64_t Reader::readBlock(const void** block)
{
    *block = nullptr;
    if (m_streamFailed)
        return -1;
    const std::int64_t wanted = std::min<std::int64_t>(static_cast<std::int64_t>(m_block.size()), m_size - m_position);
    if (wanted <= 0) {
        m_metEnd = true;
        return 0;
    }
    ssize_t got = -1;
    do {
        got = ::pread(m_fd, m_block.data(), static_cast<std::size_t>(wanted), static_cast<off_t>(m_position));
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        // An error, or the file shrank under us.
        m_streamFailed = true;
        report(ReportUnit::FileStreaming, FileStreaming::msgReadingError, {}, veltrane::DialogType::Error);
        return -1;
    }
    m_position += got;
    m_metEnd = false;
    *block = m_block.data();
    return got;
}

std::int64_t Reader::skipBytes(std::int64_t request)
{
    if (request < 0)
        return 0;
    const std::int64_t target = request > m_size - m_position ? m_size : m_position + request;
    const std::int64_t skipped = target - m_position;
    m_position = target;
    return skipped;
}

std::int64_t Reader::seekTo(std::int64_t offset, int whence)
{
    std::int64_t target = offset;
    if (whence == SEEK_CUR)
        target += m_position;
    else if (whence == SEEK_END)
        target += m_size;
    // Past the end is where a seek of libarchive's may point when it probes; it reads nothing there.
    if (target < 0)
        return ARCHIVE_FATAL;
    if (target > m_size)
        target = m_size;
    m_position = target;
    m_metEnd = false;
    return target;
}

void Reader::reportFailure(std::string_view memberName)
{
    if (m_streamFailed)
        return; // the file has reported why
    const char* said = archive_error_string(m_archive);
    std::string reason = said != nullptr ? said : "no reason given";
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '.' || reason.back() == ' '))
        reason.pop_back();
    const veltrane::DialogType error = veltrane::DialogType::Error;
    // Out of memory, by its number or by its words (libarchive's 7z reader, for one, gives none).
    if (archive_errno(m_archive) == ENOMEM || says(reason, "alloc") || says(reason, "ut of memory") ||
        says(reason, "o memory"))
        throw std::bad_alloc();
    const ReportUnit unit = ReportUnit::Archive;
    if (says(reason, "assphrase") || says(reason, "ncrypt"))
        report(unit, msgEncryptedMember, memberName, error);
    else if (m_metEnd || says(reason, "runcated") || says(reason, "remature end"))
        report(unit, msgArchiveCut, reason, error);
    else if (says(reason, "nsupported") || says(reason, "not supported"))
        report(unit, msgUnsupportedMethod, reason, error);
    else if (says(reason, "wrong size") || says(reason, "nconsistent"))
        report(unit, msgSizeDisagrees, reason, error);
    else
        report(unit, msgDamagedArchive, reason, error);
}

} // namespace Archive::detail
