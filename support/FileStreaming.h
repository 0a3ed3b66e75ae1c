#pragma once
// Checked, read-only, buffered file streams. Every operation but OpenFileStream releases
// the stream and clears the caller's reference when it fails, after reporting the cause
// (reporter 'FileStreaming', always as errors).
//
// On POSIX "nobody may write meanwhile" is advisory: the stream holds a shared flock(), so a
// writer that takes an exclusive flock() is kept out, and a file already locked so is refused.
// Only regular files open; folders, FIFOs and devices fail with message 1.
#include <cstdint>
#include <memory>
#include <string>

#include "ReportUnitError.h"

namespace FileStreaming {

class FileStream; // opaque: a source of bytes, a position and a read buffer

struct FileStreamDeleter {
    void operator()(FileStream* stream) const noexcept;
};
using FileStreamRef = std::unique_ptr<FileStream, FileStreamDeleter>;

// The one open mode: read only, others may read, nobody may write meanwhile.
enum class OpenMode { ReadDenyWrite };

// A file time that no FILETIME can hold: a moment before 1601, or past the 63 bits that the
// calendar conversions take. No date or time is made of it.
inline constexpr std::uint64_t UnrepresentableFileTime = UINT64_MAX;

// The file time of a POSIX moment (seconds since 1970-01-01 UTC and nanoseconds within the
// second), or UnrepresentableFileTime.
std::uint64_t UnixTimeToFileTime(std::int64_t seconds, std::int64_t nanoseconds) noexcept;

// The by-handle facts of an open file. Times are 100-ns units since 1601-01-01 UTC.
struct TFileInformation {
    std::uint32_t Attributes = 0;   // bit 0 read-only, bit 1 hidden, bit 5 archive, ...
    std::uint64_t CreationTime = 0; // 0 when the file system keeps no creation time
    std::uint64_t LastAccessTime = 0;
    std::uint64_t LastWriteTime = 0;
    std::uint32_t VolumeSerialNumber = 0;
    std::uint64_t FileSize = 0;
    std::uint32_t NumberOfLinks = 0;
    std::uint64_t FileIndex = 0;
    bool HasCreationTime = false;
    std::uint64_t ChangeTime = 0; // when the file's status last changed (POSIX ctime); 0 on Windows
};

inline constexpr const char* UnitName = "FileStreaming";

enum MessageId : std::uint16_t {
    msgAssignFailed = 1,      // the file cannot be opened
    msgInvalidOffset = 2,     // a seek outside 0..size
    msgInformationFailed = 3, // the file's facts are unavailable
    msgReadingError = 4,      // a read failed or came short
    msgWritingError = 5,      // never raised: nothing is written
    msgFileTooLarge = 6,      // 2 GiB or more, which 32-bit offsets cannot address (refused at open)
};
extern const veltrane::UnitReporter Reporter; // the unit's name and its table of causes

void ReportUnitError(std::uint16_t id, std::string_view callerText, veltrane::DialogType type);

bool OpenFileStream(FileStreamRef& stream, const std::string& fileName, OpenMode mode = OpenMode::ReadDenyWrite);
bool SeekFileStream(FileStreamRef& stream, std::int32_t offset);
bool ReadFileStream(FileStreamRef& stream, void* buffer, std::int32_t count);
bool ReadStreamByte(FileStreamRef& stream, std::uint8_t& value);
bool ReadStreamWord(FileStreamRef& stream, std::uint16_t& value);
bool ReadStreamLong(FileStreamRef& stream, std::uint32_t& value);
bool ReadFixedString(FileStreamRef& stream, std::string& value, int count);
bool ReadZString(FileStreamRef& stream, std::string& value, std::uint32_t limit = 0);
bool GetStreamFileInformation(FileStreamRef& stream, TFileInformation& info);

// The bytes that the stream's buffer holds from the position on, read in first when it holds
// none: a reader of many small records walks them in place and seeks past what it used. The
// bytes stay valid until the next operation on the stream; available is 0 at the end of the
// file. Fails with message 4, releasing the stream, only when the file cannot be read.
bool ViewFileStream(FileStreamRef& stream, const std::uint8_t*& data, std::int32_t& available);

// The operating system's reason for the failure of the last OpenFileStream or FileExists on this
// thread (an errno value; a Win32 error code on Windows), or 0 when that call succeeded or failed on
// a check of its own. The reports keep their texts; a caller that wants to name the reason asks here.
int LastSystemError() noexcept;
// The system's wording of such a reason ("Permission denied").
std::string SystemErrorText(int code);
// The wording of the reason an open failed with: another program's write lock for EWOULDBLOCK,
// the system's wording otherwise.
std::string OpenFailureText(int code);

// Why what the path names is no file to read: "is a folder, not an image file", "is a FIFO, not
// an image file", a socket or a device likewise; empty for a regular file and for a path that
// names nothing.
std::string NotAFileReason(const std::string& path);

// Releases an open stream; harmless on an unset reference.
void ReleaseFileStream(FileStreamRef& stream) noexcept;

// Size and position of an open stream (0 for an unset one).
std::int32_t FileStreamSize(const FileStreamRef& stream) noexcept;
std::int32_t FileStreamPosition(const FileStreamRef& stream) noexcept;

// The descriptor that an open stream of a host file reads (POSIX), for a helper process that is to
// read the same open file; -1 for any other stream. It stays the stream's.
int FileStreamDescriptor(const FileStreamRef& stream) noexcept;

// True when anything but a folder exists at the path. A FIFO or a device counts: it is there,
// and it is OpenFileStream that refuses it.
bool FileExists(const std::string& path);

// Where a stream's bytes come from. OpenFileStream reads the operating system's file; a reader
// can be given any other source through MakeFileStream, which is how tests make reads fail.
class StreamSource {
public:
    virtual ~StreamSource() = default;
    // Reads up to count (> 0) bytes at offset: the number read, 0 at the end of the file, -1 when
    // the read failed.
    virtual std::int64_t readAt(std::int64_t offset, std::uint8_t* destination, std::int64_t count) = 0;
    // The by-handle facts of the file; false when they cannot be had.
    virtual bool information(TFileInformation& info) = 0;
    // The operating system's descriptor of the file, where it is one (POSIX); -1 otherwise.
    virtual int descriptor() const { return -1; }
};

// A stream over a source of the given size (0 to 2 GiB - 1), positioned at 0, with every check
// and report of the other operations.
FileStreamRef MakeFileStream(std::unique_ptr<StreamSource> source, std::int32_t size);

} // namespace FileStreaming
