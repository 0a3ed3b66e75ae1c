/*
 * Reads a host file, or any other StreamSource, as a stream with a 32-bit position and a 64 KiB
 * buffer. OpenFileStream checks and locks the file, then hands its handle to a HostFile and that
 * to MakeFileStream. The free functions validate their arguments and pass the work to FileStream,
 * which asks the source for bytes only when its buffer lacks them. The byte, word, long and string
 * readers all go through ReadFileStream, so bounds and failure reports are handled in one place.
 * The last system error is kept per thread, apart from the reports.
 */
#include "FileStreaming.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <sys/stat.h>

#include "LittleEndian.h"

#ifdef _WIN32
#include "WindowsApi.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace FileStreaming {

namespace {

// Once buffered bytes are used up, a remainder of at least this size bypasses the buffer; a
// smaller one refills it.
constexpr std::int32_t kBufferSize = 64 * 1024;
// A file of exactly 2147483647 bytes still opens; one byte more is refused.
constexpr std::int64_t kLargestSize = 0x7FFFFFFF; // sizes and offsets are 32-bit signed

constexpr veltrane::MessageCause kCauses[] = {
    {msgAssignFailed, "FileStream assign failed.\rHint: probably due to share access limitation"},
    {msgInvalidOffset, "Invalid current offset in FileStream"},
    {msgInformationFailed, "GetFileInformationByHandle instruction failed"},
    {msgReadingError, "FileStream reading error"},
    {msgWritingError, "FileStream writing error"},
    {msgFileTooLarge, "File is too large (2 GiB or more)"},
};

// Each thread has its own copy, so a failure elsewhere cannot replace the reason a caller is about
// to ask for.
thread_local int g_lastSystemError = 0;

#ifdef _WIN32
// Has to run straight after the failing call: a later system call, even the one that closes the
// handle, may replace the code.
void noteSystemError() { g_lastSystemError = static_cast<int>(GetLastError()); }
#else
void noteSystemError() { g_lastSystemError = errno; }
#endif

// The shared failure path once a stream is in use. The reset destroys the FileStream and its
// source, which closes a HostFile's handle. An already unset reference may be passed; then only
// the report happens.
void fail(FileStreamRef& stream, std::uint16_t id)
{
    ReportUnitError(id, {}, veltrane::DialogType::Error);
    stream.reset();
}

// The operating system's file: a descriptor (or a Win32 handle) that the stream reads at offsets.
class HostFile : public StreamSource {
public:
#ifdef _WIN32
    using Handle = HANDLE;
#else
    using Handle = int;
#endif

    // Takes over an open handle, which the destructor closes. The path serves only the dot-name
    // test in information; the file is not reopened by it.
    HostFile(Handle handle, std::string path) : m_handle(handle), m_path(std::move(path)) {}

    ~HostFile() override
    {
#ifdef _WIN32
        CloseHandle(m_handle);
#else
        ::close(m_handle); // also drops the shared lock
#endif
    }

    // A copy would be a second owner, and the handle would be closed twice.
    HostFile(const HostFile&) = delete;
    HostFile& operator=(const HostFile&) = delete;

    // The offset travels with each call, so no seek is needed first. One call may deliver fewer
    // bytes than asked; readExactly loops until it has them all.
    std::int64_t readAt(std::int64_t offset, std::uint8_t* destination, std::int64_t count) override
    {
#ifdef _WIN32
        OVERLAPPED at{};
        // The 64-bit offset goes in as two halves: 0x100000005 gives Offset 5 and OffsetHigh 1.
        at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD got = 0;
        // With an offset given this way, a read at the end of the file fails with
        // ERROR_HANDLE_EOF; it is turned into 0 so that the end looks the same as on POSIX.
        if (!ReadFile(m_handle, destination, static_cast<DWORD>(count), &got, &at))
            return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
        return got;
#else
        for (;;) {
            const ssize_t got =
                ::pread(m_handle, destination, static_cast<std::size_t>(count), static_cast<off_t>(offset));
            // A signal arrived before any byte was read. That is no fault of the file, so the same
            // read is tried again.
            if (got < 0 && errno == EINTR)
                continue;
            return got;
        }
#endif
    }

    bool information(TFileInformation& info) override;

#ifndef _WIN32
    int descriptor() const override { return m_handle; }
#endif

private:
    Handle m_handle;
    std::string m_path;
};

} // namespace

// Keeps 0 <= m_position <= m_size, relying on the free functions for valid arguments. The buffer
// mirrors the file's bytes from m_bufferStart on, m_bufferLength of them, independently of the
// position. Methods here report nothing: they return false, and the caller reports and releases
// the stream.
class FileStream {
public:
    FileStream(std::unique_ptr<StreamSource> source, std::int32_t size) : m_source(std::move(source)), m_size(size) {}

    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    StreamSource& source() const { return *m_source; }
    std::int32_t size() const { return m_size; }
    std::int32_t position() const { return m_position; }
    // Unchecked: SeekFileStream tests the range first. The buffer is kept, so a move within it
    // costs no read.
    void setPosition(std::int32_t position) { m_position = position; }

    // Copies count bytes from the position on; false when the file cannot give them all.
    bool read(std::uint8_t* destination, std::int32_t count)
    {
        // The sum is made in 64 bits, since 2147483000 + 1000 would overflow 32. A request that
        // passes the end is refused whole, before any byte is copied.
        if (static_cast<std::int64_t>(m_position) + count > m_size)
            return false;
        // The work runs on a local offset, and m_position moves only after full success. On
        // failure the destination may already be partly written.
        std::int64_t offset = m_position;
        std::int64_t remaining = count;
        while (remaining > 0) {
            // With m_bufferLength 0 this is false for any offset, so an empty or invalidated
            // buffer is not used. Example: the buffer holds 0 to 65535, the position is 65000 and
            // count is 1000. The first pass copies 536 bytes, the second fills from 65536, and the
            // third copies the other 464.
            if (offset >= m_bufferStart && offset < m_bufferStart + m_bufferLength) {
                const std::int64_t inBuffer = m_bufferStart + m_bufferLength - offset;
                const std::int64_t n = std::min(remaining, inBuffer);
                std::memcpy(destination, m_buffer.data() + (offset - m_bufferStart), static_cast<std::size_t>(n));
                destination += n;
                offset += n;
                remaining -= n;
            } else if (remaining >= kBufferSize) {
                // A large read goes straight to the caller's memory.
                if (!readExactly(offset, destination, remaining))
                    return false;
                // The buffer was not touched, so it still mirrors the range it held before.
                destination += remaining;
                offset += remaining;
                remaining = 0;
            } else if (!fill(offset)) {
                return false;
            }
        }
        m_position = static_cast<std::int32_t>(offset);
        return true;
    }

    // The buffered bytes from the position on, filling the buffer when it holds none of them.
    bool view(const std::uint8_t*& data, std::int32_t& available)
    {
        // Cleared first, so that the end of the file gives a null pointer and 0 bytes together
        // with true.
        data = nullptr;
        available = 0;
        if (m_position >= m_size)
            return true;
        // A refill happens only when the position lies outside the buffer, so the view can be
        // short in mid-file: with bytes 0 to 65535 buffered and the position at 65530, only 6 are
        // offered. A record that crosses this edge can be fetched with ReadFileStream, which joins
        // both sides.
        if (m_position < m_bufferStart || m_position >= m_bufferStart + m_bufferLength) {
            if (!fill(m_position))
                return false;
        }
        const std::int64_t at = m_position - m_bufferStart;
        data = m_buffer.data() + at;
        available = static_cast<std::int32_t>(m_bufferLength - at);
        return true;
    }

private:
    // Fills the buffer with what the file holds from offset on, up to its size.
    bool fill(std::int64_t offset)
    {
        // Allocated on the first fill; a stream read only in large pieces never needs it.
        if (m_buffer.empty())
            m_buffer.resize(kBufferSize);
        // The last fill is shorter: for a size of 70000 and offset 65536 it asks for 4464 bytes.
        const std::int64_t wanted = std::min<std::int64_t>(kBufferSize, m_size - offset);
        // Invalidated before reading, because a read that fails halfway leaves old and new bytes
        // mixed in the buffer.
        m_bufferLength = 0;
        if (wanted <= 0 || !readExactly(offset, m_buffer.data(), wanted))
            return false;
        m_bufferStart = offset;
        m_bufferLength = wanted;
        return true;
    }

    // Repeats short reads until count bytes have arrived. The range was measured against m_size
    // beforehand, so an early end counts as a failure.
    bool readExactly(std::int64_t offset, std::uint8_t* destination, std::int64_t count)
    {
        while (count > 0) {
            const std::int64_t got = m_source->readAt(offset, destination, count);
            if (got <= 0)
                return false; // an error, or the file shrank under us
            offset += got;
            destination += got;
            count -= got;
        }
        return true;
    }

    std::unique_ptr<StreamSource> m_source;
    // Fixed when the stream is made; bytes added to the file later are not reached.
    std::int32_t m_size;
    std::int32_t m_position = 0;
    std::vector<std::uint8_t> m_buffer;
    // Start and length are 64-bit, so their sum cannot overflow near the 2 GiB limit.
    std::int64_t m_bufferStart = 0;
    std::int64_t m_bufferLength = 0;
};

// Defined where FileStream is complete; the header only declares the class, and deleting an
// incomplete type would not run its destructor properly.
void FileStreamDeleter::operator()(FileStream* stream) const noexcept { delete stream; }

// The extern declaration in the header gives this constexpr object external linkage; without it
// the name would be private to this unit.
constexpr veltrane::UnitReporter Reporter{UnitName, true, kCauses};

void ReportUnitError(std::uint16_t id, std::string_view callerText, veltrane::DialogType type)
{
    veltrane::reportUnitError(Reporter, id, callerText, type);
}

bool OpenFileStream(FileStreamRef& stream, const std::string& fileName, OpenMode)
{
    // The old stream goes before anything is checked, so a failed open leaves the reference unset
    // rather than pointing at the previous file.
    stream.reset();
    g_lastSystemError = 0;
    // c_str() would end the name at an embedded zero byte and open a different file from the one
    // the string names. No system call has been made, so the system error stays 0.
    if (fileName.empty() || fileName.find('\0') != std::string::npos) {
        ReportUnitError(msgAssignFailed, {}, veltrane::DialogType::Error);
        return false;
    }
    std::int64_t size = 0;
#ifdef _WIN32
    // Others may read; nobody may write while the stream is open. OPEN_EXISTING never creates
    // or truncates, and a folder cannot be opened without FILE_FLAG_BACKUP_SEMANTICS.
    HANDLE handle = CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        noteSystemError();
        ReportUnitError(msgAssignFailed, {}, veltrane::DialogType::Error);
        return false;
    }
    LARGE_INTEGER large{};
    // Refuses pipes and consoles, which have no fixed size to read against.
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &large)) {
        CloseHandle(handle);
        ReportUnitError(msgAssignFailed, {}, veltrane::DialogType::Error);
        return false;
    }
    size = large.QuadPart;
#else
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; such files are refused below.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        // Saved before the report, which may make calls that change errno.
        noteSystemError();
        ReportUnitError(msgAssignFailed, {}, veltrane::DialogType::Error);
        return false;
    }
    struct stat st {};
    // Only regular files: a folder, a FIFO or a device is no image.
    bool usable = ::fstat(fd, &st) == 0;
    // A folder opens read-only without an error, so EISDIR is filled in by hand to give the caller
    // a reason. A FIFO or a device leaves the code at 0.
    if (!usable)
        noteSystemError();
    else if (S_ISDIR(st.st_mode))
        g_lastSystemError = EISDIR;
    usable = usable && S_ISREG(st.st_mode);
    if (usable) {
        // The flag was needed only for the open itself; the descriptor's other flags are kept.
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0)
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        // The advisory stand-in for "write sharing denied": a cooperating writer holds an
        // exclusive lock, and while we hold a shared one it cannot take it. File systems
        // without flock support are read unlocked.
        if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            // This is the code that OpenFailureText words as another program's write lock.
            noteSystemError();
            usable = false;
        }
    }
    if (!usable) {
        ::close(fd);
        ReportUnitError(msgAssignFailed, {}, veltrane::DialogType::Error);
        return false;
    }
    size = static_cast<std::int64_t>(st.st_size);
    const int handle = fd;
#endif
    // Nothing owns the handle yet, so this refusal, like those above, has to close it itself.
    if (size > kLargestSize) {
        // Positions are 32-bit signed; a larger file would overflow them.
#ifdef _WIN32
        CloseHandle(handle);
#else
        ::close(handle);
#endif
        ReportUnitError(msgFileTooLarge, {}, veltrane::DialogType::Error);
        return false;
    }
    // From here the HostFile owns the handle, and the share restriction or lock lasts as long as
    // the stream. The size check above makes the cast exact.
    stream = MakeFileStream(std::make_unique<HostFile>(handle, fileName), static_cast<std::int32_t>(size));
    return true;
}

bool SeekFileStream(FileStreamRef& stream, std::int32_t offset)
{
    // The end itself is a valid place: in a file of 100 bytes, 100 is accepted and 101 costs the
    // caller the stream.
    if (!stream || offset < 0 || offset > stream->size()) {
        fail(stream, msgInvalidOffset);
        return false;
    }
    stream->setPosition(offset);
    return true;
}

// Reading past the end also releases the stream. A caller that may meet the end compares
// FileStreamPosition with FileStreamSize first.
bool ReadFileStream(FileStreamRef& stream, void* buffer, std::int32_t count)
{
    if (!stream || count < 0 || (count > 0 && buffer == nullptr)) {
        fail(stream, msgReadingError);
        return false;
    }
    // Zero bytes may be asked for with a null buffer, but not on an unset stream, which was
    // refused above.
    if (count == 0)
        return true;
    if (!stream->read(static_cast<std::uint8_t*>(buffer), count)) {
        fail(stream, msgReadingError);
        return false;
    }
    return true;
}

bool ViewFileStream(FileStreamRef& stream, const std::uint8_t*& data, std::int32_t& available)
{
    // Cleared here as well, so that an unset stream leaves no stale pointer with the caller.
    data = nullptr;
    available = 0;
    if (!stream || !stream->view(data, available)) {
        fail(stream, msgReadingError);
        return false;
    }
    return true;
}

bool ReadStreamByte(FileStreamRef& stream, std::uint8_t& value) { return ReadFileStream(stream, &value, 1); }

bool ReadStreamWord(FileStreamRef& stream, std::uint16_t& value)
{
    std::uint8_t bytes[2];
    if (!ReadFileStream(stream, bytes, 2))
        return false;
    // Assembled byte by byte, whatever the host's byte order: 34 12 gives 0x1234. On failure value
    // keeps what it had.
    value = veltrane::LittleEndianRecord<2>(bytes).u16<0>();
    return true;
}

bool ReadStreamLong(FileStreamRef& stream, std::uint32_t& value)
{
    std::uint8_t bytes[4];
    if (!ReadFileStream(stream, bytes, 4))
        return false;
    // The lowest byte comes first: 78 56 34 12 gives 0x12345678.
    value = veltrane::LittleEndianRecord<4>(bytes).u32<0>();
    return true;
}

bool ReadFixedString(FileStreamRef& stream, std::string& value, int count)
{
    // A fixed string holds at most 256 bytes; any other count is a read that cannot be done.
    if (count < 0 || count > 256) {
        fail(stream, msgReadingError);
        return false;
    }
    char bytes[256];
    if (!ReadFileStream(stream, bytes, count))
        return false;
    // Keeps all count bytes, zeros and padding included; no terminator is looked for.
    value.assign(bytes, static_cast<std::size_t>(count));
    return true;
}

// Reads up to and including a zero byte, which is not stored. The limit counts bytes consumed, the
// terminator among them, and 0 means no limit. If the file ends first, the read fails and value
// holds the text gathered so far.
bool ReadZString(FileStreamRef& stream, std::string& value, std::uint32_t limit)
{
    value.clear();
    std::uint32_t counter = 0;
    for (;;) {
        std::uint8_t byte = 0;
        if (!ReadFileStream(stream, &byte, 1))
            return false;
        if (byte != 0)
            value += static_cast<char>(byte);
        ++counter;
        // With limit 4, "ABCDE" gives "ABCD" and leaves the position at "E". "AB" and its zero
        // stop after 3 bytes, so the limit is a maximum, not a field width: the caller skips any
        // padding.
        if (limit != 0 && counter >= limit)
            return true;
        if (byte == 0)
            return true;
    }
}

namespace {

#ifndef _WIN32
std::uint64_t toFileTime(const struct timespec& t)
{
    return UnixTimeToFileTime(static_cast<std::int64_t>(t.tv_sec), static_cast<std::int64_t>(t.tv_nsec));
}

// Looks at the last component only: "/home/.cfg" is a dot name, "/.d/file" is not. A path ending
// in "/" has an empty last component and gives false.
bool isDotName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    return start < path.size() && path[start] == '.';
}
#endif

} // namespace

// Shifts the epoch and counts 100-ns ticks, dropping the rest: 1 second and 250 ns give
// 116444736000000000 + 10000000 + 2.
std::uint64_t UnixTimeToFileTime(std::int64_t seconds, std::int64_t nanoseconds) noexcept
{
    constexpr std::int64_t kTicksPerSecond = 10000000;  // 100-ns units
    constexpr std::int64_t kEpochSeconds = 11644473600; // from 1601-01-01 to 1970-01-01
    constexpr std::int64_t kLatestSeconds = INT64_MAX / kTicksPerSecond - kEpochSeconds;
    // Tested before the addition, so that seconds + kEpochSeconds can neither go negative nor
    // overflow.
    if (seconds < -kEpochSeconds || seconds > kLatestSeconds || nanoseconds < 0 || nanoseconds >= 1000000000)
        return UnrepresentableFileTime;
    // Within these bounds the sum stays below 2^64; the count itself must stay below 2^63.
    const std::uint64_t ticks = static_cast<std::uint64_t>(seconds + kEpochSeconds) * kTicksPerSecond +
                                static_cast<std::uint64_t>(nanoseconds / 100);
    // Needed for the last accepted second, 910692730085: its ticks start at 9223372036850000000,
    // and a fraction above 4775807 ticks passes INT64_MAX.
    return ticks > static_cast<std::uint64_t>(INT64_MAX) ? UnrepresentableFileTime : ticks;
}

// Asks the open handle, not the path, so the facts belong to the file being read even if the path
// now names another. info is written only after the system call has succeeded.
bool HostFile::information(TFileInformation& info)
{
#ifdef _WIN32
    BY_HANDLE_FILE_INFORMATION record{};
    if (!GetFileInformationByHandle(m_handle, &record))
        return false;
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    auto join = [](DWORD high, DWORD low) {
        return (static_cast<std::uint64_t>(high) << 32) | static_cast<std::uint64_t>(low);
    };
    info = TFileInformation{};
    info.Attributes = record.dwFileAttributes;
    info.CreationTime = join(record.ftCreationTime.dwHighDateTime, record.ftCreationTime.dwLowDateTime);
    info.LastAccessTime = join(record.ftLastAccessTime.dwHighDateTime, record.ftLastAccessTime.dwLowDateTime);
    info.LastWriteTime = join(record.ftLastWriteTime.dwHighDateTime, record.ftLastWriteTime.dwLowDateTime);
    info.VolumeSerialNumber = record.dwVolumeSerialNumber;
    info.FileSize = join(record.nFileSizeHigh, record.nFileSizeLow);
    info.NumberOfLinks = record.nNumberOfLinks;
    info.FileIndex = join(record.nFileIndexHigh, record.nFileIndexLow);
    info.HasCreationTime = info.CreationTime != 0;
#else
    struct stat st {};
    if (::fstat(m_handle, &st) != 0)
        return false;
    info = TFileInformation{};
    // POSIX has no archive bit, so 0x20 stays clear; read-only means no write permission for
    // the owner, and hidden is the dot-name convention.
    if ((st.st_mode & S_IWUSR) == 0)
        info.Attributes |= 0x01;
    if (isDotName(m_path))
        info.Attributes |= 0x02;
    info.LastAccessTime = toFileTime(st.st_atim);
    info.LastWriteTime = toFileTime(st.st_mtim);
    const auto device = static_cast<std::uint64_t>(st.st_dev);
    // Folds a 64-bit device number into 32 bits: 0x100000002 gives 3. Two devices can fold to the
    // same value.
    info.VolumeSerialNumber = static_cast<std::uint32_t>(device ^ (device >> 32));
    info.FileSize = static_cast<std::uint64_t>(st.st_size);
    info.NumberOfLinks = static_cast<std::uint32_t>(st.st_nlink);
    info.FileIndex = static_cast<std::uint64_t>(st.st_ino);
    info.ChangeTime = toFileTime(st.st_ctim);
#if defined(STATX_BTIME)
    struct statx sx {};
    // The empty path with AT_EMPTY_PATH makes statx describe the descriptor itself. The mask tells
    // whether the file system supplied a birth time; if not, CreationTime stays 0 and its flag
    // false.
    if (::statx(m_handle, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME) != 0) {
        struct timespec birth {};
        birth.tv_sec = static_cast<time_t>(sx.stx_btime.tv_sec);
        birth.tv_nsec = static_cast<long>(sx.stx_btime.tv_nsec);
        info.CreationTime = toFileTime(birth);
        info.HasCreationTime = true;
    }
#endif
#endif
    return true;
}

bool GetStreamFileInformation(FileStreamRef& stream, TFileInformation& info)
{
    // Facts that cannot be had cost the caller the stream, even if its bytes could still be read.
    if (!stream || !stream->source().information(info)) {
        fail(stream, msgInformationFailed);
        return false;
    }
    return true;
}

// Takes over the source and turns a negative size into an empty stream. The size is not compared
// with the source: if it is too large, reads fail where the source runs out.
FileStreamRef MakeFileStream(std::unique_ptr<StreamSource> source, std::int32_t size)
{
    return FileStreamRef(new FileStream(std::move(source), size < 0 ? 0 : size));
}

void ReleaseFileStream(FileStreamRef& stream) noexcept { stream.reset(); }

std::int32_t FileStreamSize(const FileStreamRef& stream) noexcept { return stream ? stream->size() : 0; }

std::int32_t FileStreamPosition(const FileStreamRef& stream) noexcept { return stream ? stream->position() : 0; }

int FileStreamDescriptor(const FileStreamRef& stream) noexcept { return stream ? stream->source().descriptor() : -1; }

bool FileExists(const std::string& path)
{
    g_lastSystemError = 0;
    if (path.empty())
        return false;
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        noteSystemError();
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        // The attribute call succeeded, so there is no system error to note; the code is set by
        // hand.
        g_lastSystemError = ERROR_DIRECTORY;
        return false;
    }
    return true;
#else
    struct stat st {};
    // stat follows symbolic links, so a link whose target is gone counts as missing.
    if (::stat(path.c_str(), &st) != 0) {
        noteSystemError();
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        g_lastSystemError = EISDIR;
        return false;
    }
    return true;
#endif
}

int LastSystemError() noexcept { return g_lastSystemError; }

std::string OpenFailureText(int code)
{
#ifdef EWOULDBLOCK
    // The system's own wording for this code does not mention a lock.
    if (code == EWOULDBLOCK)
        return "another program holds a write lock on it";
#endif
    return SystemErrorText(code);
}

// Looks the path up afresh without opening it, so a FIFO cannot make it wait. The code kept for
// LastSystemError is left alone.
std::string NotAFileReason(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    if (S_ISDIR(st.st_mode))
        return "is a folder, not an image file";
#ifdef S_ISFIFO
    if (S_ISFIFO(st.st_mode))
        return "is a FIFO, not an image file";
#endif
#ifdef S_ISSOCK
    if (S_ISSOCK(st.st_mode))
        return "is a socket, not an image file";
#endif
    if (S_ISCHR(st.st_mode))
        return "is a device, not an image file";
#ifdef S_ISBLK
    if (S_ISBLK(st.st_mode))
        return "is a device, not an image file";
#endif
    return {};
}

std::string SystemErrorText(int code)
{
#ifdef _WIN32
    char text[512] = {};
    // Inserts are ignored because there are no arguments to fill them. An unknown code gives
    // length 0 and so an empty text.
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        static_cast<DWORD>(code), 0, text, sizeof text, nullptr);
    std::string result(text, length);
    // System messages end in a full stop and a line break; without them the text fits inside a
    // sentence.
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == '.'))
        result.pop_back();
    return result;
#else
    return std::strerror(code);
#endif
}

} // namespace FileStreaming
