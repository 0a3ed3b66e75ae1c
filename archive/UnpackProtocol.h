#pragma once
// How the program and its archive reader, veltrane-unpack, talk. The job is the reader's command
// line; the files it needs are descriptors it inherits at fixed numbers; its answer goes on a pipe:
// a greeting with the protocol's version, then records of a kind byte, a 32-bit length and that
// many bytes. Both sides are built from this file. The reading side checks every length, kind,
// count and value, and takes no text from the reader but the caller's text of one of the unit's
// own messages (clean UTF-8, bounded). Not part of the interface.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Archive.h"
#include "ReportUnitError.h"

namespace Archive::detail {

inline constexpr const char* kWorkerName = "veltrane-unpack";
// The reader's path; when unset, it is the one beside the running program.
inline constexpr const char* kWorkerVariable = "VELTRANE_UNPACK";

inline constexpr std::uint16_t kProtocolVersion = 1;

// The reader's descriptors: everything else it finds open it closes first.
inline constexpr int kArchiveFd = 3; // the archive, as the program opened it: read only, locked
inline constexpr int kAnswerFd = 4;  // the pipe the answer goes on
inline constexpr int kSmallFd = 5;   // inflate: a file in memory, for a member of at most kHeldLimit bytes
inline constexpr int kLargeFd = 6;   // inflate: an unnamed file in the temporary folder, for any other
inline constexpr int kFirstOtherFd = 7;

inline constexpr std::int64_t kImageLimit = 0x7FFFFFFF; // the checked stream's sizes
inline constexpr std::int64_t kHeldLimit = 64 * 1024 * 1024;
inline constexpr std::size_t kNameLimit = 1024; // bytes of a member's name as listed (a longer one keeps its end)
inline constexpr std::size_t kTextLimit = 512;  // bytes of a report's caller's text
inline constexpr std::size_t kReportLimit = 8;  // reports in one answer

enum class Job : std::uint8_t { List, Inflate };

// What the reader is asked: list the archive's members, or inflate one of them.
struct UnpackJob {
    Job job = Job::List;
    ArchiveName name;
    Member member; // Inflate: the member's index and name, as listed
};

// The job as the reader's arguments (after the program's name), and back; false for anything
// that is not a job.
std::vector<std::string> JobArguments(const UnpackJob& job);
bool ParseJob(int count, const char* const* arguments, UnpackJob& job);

// The unit whose message a report record names.
enum class ReportUnit : std::uint8_t { Archive = 1, FileStreaming = 2 };

// Which of its two files the reader inflated a member into.
enum class Destination : std::uint8_t { Small = 0, Large = 1 };

struct InflatedFacts {
    std::int64_t size = 0;
    std::int64_t packedSize = -1;
    Destination destination = Destination::Large;
};

struct ReportRecord {
    ReportUnit unit = ReportUnit::Archive;
    std::uint16_t id = 0;
    veltrane::DialogType type = veltrane::DialogType::Error;
    std::string text;
};

// A name or a text made to fit a record: at most `limit` bytes, cut at a character. A name keeps
// its end (where its extension is), after "…"; a text keeps its start, and its control
// characters become spaces.
std::string FitName(std::string_view name);
std::string FitText(std::string_view text);

// Writes all of `count` bytes to a descriptor (a pipe, a member's file); false when it cannot.
bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t count);

// The reader's side: writes the records of the answer, gathered into writes of up to 64 KiB
// (the end, and the record of its limits, write at once). Stops writing after a failed write
// (the program is gone, or stopped listening).
class AnswerWriter {
public:
    explicit AnswerWriter(int fd) : m_fd(fd) {}
    void greet();
    void member(const Member& member);
    void report(ReportUnit unit, std::uint16_t id, std::string_view text, veltrane::DialogType type);
    void inflated(const InflatedFacts& facts);
    void outOfLimits(); // instead of the end: the reader met its memory limit
    void end(bool done);
    bool failed() const { return m_failed; }

private:
    void flush();
    void record(std::uint8_t kind, const std::string& payload);

    int m_fd;
    std::string m_pending;
    bool m_failed = false;
};

// What an answer held, as checked.
struct Answer {
    std::vector<Member> members;
    std::vector<ReportRecord> reports;
    bool inflated = false;
    InflatedFacts facts;
    bool outOfLimits = false;
    bool done = false; // the end record's outcome
};

enum class AnswerState {
    Complete,      // up to its end record (or the out-of-limits record), and nothing after it
    None,          // the pipe closed before a byte came
    Cut,           // the pipe closed inside the answer
    OutOfProtocol, // something that is no record of this protocol, or a value out of its bounds
    TimedOut,      // the deadline passed
};

// The program's side: reads the answer to a job from a descriptor until the pipe closes or the
// deadline passes, checking everything; `why` says what was out of protocol.
AnswerState ReadAnswer(int fd, Job job, std::chrono::steady_clock::time_point deadline, Answer& answer,
                       std::string& why);

} // namespace Archive::detail
