/*
 * Carries a job to the archive reader as five arguments, and its answer back over a pipe as a
 * greeting, a version and records of kind, length and payload. The reader's side parses the job,
 * then gathers records in one pending buffer and writes them out in large pieces: greet comes
 * first, and end or outOfLimits last, since these two flush whatever is pending. The program's
 * side, ReadAnswer, takes the answer apart within a deadline, bounds each length before reading
 * the payload, and stops at the first record that breaks the protocol.
 */
#include "UnpackProtocol.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <poll.h>
#include <unistd.h>

#include "FileStreaming.h"
#include "MemberName.h"

namespace Archive::detail {

namespace {

constexpr char kGreeting[4] = {'V', 'U', 'N', 'P'};

enum RecordKind : std::uint8_t {
    kMember = 'M',
    kReport = 'R',
    kInflated = 'I',
    kOutOfLimits = 'L',
    kEnd = 'E',
};

constexpr std::size_t kHeaderSize = 5;          // kind, length
// A member named a.img has a payload of 17 + 5 = 22 bytes; its name has no length of its own and
// runs to the record's end.
constexpr std::size_t kMemberFixed = 8 + 8 + 1; // index, size, flags; then the name
constexpr std::size_t kReportFixed = 1 + 2 + 1; // unit, id, type; then the text
constexpr std::size_t kInflatedSize = 8 + 8 + 1;
constexpr std::uint8_t kEncrypted = 1;
constexpr std::uint8_t kSizeInconsistent = 2;

constexpr const char* kEllipsis = "\xE2\x80\xA6"; // U+2026

// Lowest byte first, whatever the machine's own order: 300 in two bytes goes out as 0x2C 0x01.
void put(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint64_t take(const std::string& in, std::size_t at, int bytes)
{
    // The caller must hold at + bytes within the string. The cast to an unsigned byte comes before
    // the widening, or a char such as 0xFF could spread its sign over the higher bytes.
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(in[at + static_cast<std::size_t>(i)])) << (8 * i);
    return value;
}

std::int64_t takeSigned(const std::string& in, std::size_t at) { return static_cast<std::int64_t>(take(in, at, 8)); }

bool isContinuation(char c) { return (static_cast<std::uint8_t>(c) & 0xC0) == 0x80; }

// The reports a reader may send: the unit's own about the archive, and the file stream's read
// failures and size limit.
bool reportAllowed(ReportUnit unit, std::uint16_t id)
{
    if (unit == ReportUnit::FileStreaming)
        return id == FileStreaming::msgReadingError || id == FileStreaming::msgFileTooLarge;
    switch (id) {
    case msgEncryptedMember:
    case msgDamagedArchive:
    case msgUnsupportedMethod:
    case msgArchiveCut:
    case msgSizeDisagrees:
    case msgMemberNotFound:
    case msgTooManyMembers:
    case msgTemporaryFile:
        return true;
    default:
        return false;
    }
}

bool cleanText(std::string_view text)
{
    // Line breaks and tabs are refused too; FitText has turned them into blanks in what
    // AnswerWriter sends.
    if (!IsUtf8(text))
        return false;
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return static_cast<std::uint8_t>(c) < 0x20 || c == '\x7F'; });
}

// Reads a pipe within a deadline, in whole pieces.
class PipeReader {
public:
    PipeReader(int fd, std::chrono::steady_clock::time_point deadline) : m_fd(fd), m_deadline(deadline) {}

    enum class Got { Bytes, End, Failed, TimedOut };

    // Exactly `count` bytes into `out`: Bytes, or End when the pipe closed before the first of
    // them (`partial` is set when it closed after it).
    Got read(std::string& out, std::size_t count, bool& partial)
    {
        out.clear();
        partial = false;
        while (out.size() < count) {
            // The buffer is refilled only once it is used up, so fill may overwrite it from the
            // start; bytes beyond this piece wait for the next call.
            if (m_at == m_length) {
                const Got filled = fill();
                if (filled == Got::End)
                    partial = !out.empty();
                if (filled != Got::Bytes)
                    return filled;
            }
            const std::size_t n = std::min(count - out.size(), m_length - m_at);
            out.append(m_buffer + m_at, n);
            m_at += n;
        }
        return Got::Bytes;
    }

private:
    Got fill()
    {
        for (;;) {
            // The time left is worked out anew on each turn, so signals and short waits do not
            // stretch the deadline.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return Got::TimedOut;
            pollfd wait{m_fd, POLLIN, 0};
            // A wait of at most a minute keeps the count within an int; when it passes without
            // bytes, the loop looks at the deadline again.
            const int ready = ::poll(&wait, 1, static_cast<int>(std::min<long long>(left.count(), 60000)));
            if (ready < 0 && errno != EINTR)
                return Got::Failed;
            if (ready <= 0)
                continue;
            const ssize_t got = ::read(m_fd, m_buffer, sizeof m_buffer);
            if (got < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (got < 0)
                return Got::Failed;
            if (got == 0)
                return Got::End;
            m_at = 0;
            m_length = static_cast<std::size_t>(got);
            return Got::Bytes;
        }
    }

    int m_fd;
    std::chrono::steady_clock::time_point m_deadline;
    char m_buffer[64 * 1024];
    std::size_t m_at = 0;
    std::size_t m_length = 0;
};

} // namespace

std::vector<std::string> JobArguments(const UnpackJob& job)
{
    // There are five arguments for both jobs, as ParseJob demands; a listing fills the last two
    // with -1 and an empty name.
    return {job.job == Job::List ? "list" : "inflate", job.name.kind == Kind::OneImage ? "one" : "members",
            job.name.imageName, std::to_string(job.job == Job::List ? -1 : job.member.index),
            job.job == Job::List ? std::string() : job.member.name};
}

bool ParseJob(int count, const char* const* arguments, UnpackJob& job)
{
    job = UnpackJob{};
    if (count != 5)
        return false;
    const std::string_view verb = arguments[0];
    const std::string_view kind = arguments[1];
    if (verb != "list" && verb != "inflate")
        return false;
    if (kind != "one" && kind != "members")
        return false;
    job.job = verb == "list" ? Job::List : Job::Inflate;
    job.name.kind = kind == "one" ? Kind::OneImage : Kind::Members;
    job.name.imageName = arguments[2];
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it, so an older error would pass for one
    // of its own.
    errno = 0;
    const long long index = std::strtoll(arguments[3], &end, 10);
    if (errno != 0 || end == arguments[3] || *end != '\0')
        return false;
    job.member.index = index;
    job.member.name = arguments[4];
    return job.job == Job::List ? index == -1 : index >= 0;
}

std::string FitName(std::string_view name)
{
    if (name.size() <= kNameLimit)
        return std::string(name);
    // The end of the name is kept, where a path has the file's own name. Were the limit 10, a
    // 15-byte name would keep its last 10 - 3 = 7 bytes, from = 8, behind the three-byte ellipsis.
    std::size_t from = name.size() - (kNameLimit - std::strlen(kEllipsis));
    // A cut inside a character moves on to the next one's start, which only makes the result
    // shorter.
    while (from < name.size() && isContinuation(name[from]))
        ++from;
    return kEllipsis + std::string(name.substr(from));
}

std::string FitText(std::string_view text)
{
    // Here the beginning is kept. A cut that falls inside a character moves back to its first
    // byte, so that cutting alone does not make UTF-8 text look like CP437 to MemberNameText.
    std::size_t length = std::min(text.size(), kTextLimit);
    while (length > 0 && length < text.size() && isContinuation(text[length]))
        --length;
    std::string fitted = MemberNameText(text.substr(0, length));
    for (char& c : fitted) {
        if (static_cast<std::uint8_t>(c) < 0x20 || c == '\x7F')
            c = ' ';
    }
    // The CP437 reading of bytes that were no UTF-8 may have made it longer.
    while (fitted.size() > kTextLimit) {
        // Takes whole characters off the end: the last byte, then continuation bytes, then the
        // lead byte they belonged to, so the text stays well-formed.
        fitted.pop_back();
        while (!fitted.empty() && isContinuation(fitted.back()))
            fitted.pop_back();
        if (!fitted.empty() && static_cast<std::uint8_t>(fitted.back()) >= 0xC0)
            fitted.pop_back();
    }
    return fitted;
}

bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t n = ::write(fd, bytes, count);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes counts as a failure, or the loop could turn forever.
        if (n <= 0)
            return false;
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

void AnswerWriter::flush()
{
    // A failure stays: nothing is written after it, since a later record behind a gap could not be
    // told apart. The pending bytes are dropped even so, which keeps the buffer from growing.
    if (!m_failed)
        m_failed = !WriteAll(m_fd, reinterpret_cast<const std::uint8_t*>(m_pending.data()), m_pending.size());
    m_pending.clear();
}

void AnswerWriter::record(std::uint8_t kind, const std::string& payload)
{
    // A finished job's end record is 'E', 01 00 00 00, 01: six bytes in all.
    m_pending += static_cast<char>(kind);
    put(m_pending, payload.size(), 4);
    m_pending += payload;
    // Small records share one write; the two closing kinds go out at once because nothing comes
    // after them to push them.
    if (m_pending.size() >= 64 * 1024 || kind == kEnd || kind == kOutOfLimits)
        flush();
}

void AnswerWriter::greet()
{
    m_pending.append(kGreeting, sizeof kGreeting);
    put(m_pending, kProtocolVersion, 2);
}

void AnswerWriter::member(const Member& member)
{
    std::string payload;
    put(payload, static_cast<std::uint64_t>(member.index), 8);
    put(payload, static_cast<std::uint64_t>(member.size), 8);
    payload +=
        static_cast<char>((member.encrypted ? kEncrypted : 0) | (member.sizeInconsistent ? kSizeInconsistent : 0));
    // FitName keeps the payload within what recordBounds accepts.
    payload += FitName(member.name);
    record(kMember, payload);
}

void AnswerWriter::report(ReportUnit unit, std::uint16_t id, std::string_view text, veltrane::DialogType type)
{
    std::string payload;
    payload += static_cast<char>(unit);
    put(payload, id, 2);
    payload += static_cast<char>(type == veltrane::DialogType::Warning ? 0 : 1);
    payload += FitText(text);
    record(kReport, payload);
}

void AnswerWriter::inflated(const InflatedFacts& facts)
{
    std::string payload;
    put(payload, static_cast<std::uint64_t>(facts.size), 8);
    put(payload, static_cast<std::uint64_t>(facts.packedSize), 8);
    payload += static_cast<char>(facts.destination);
    record(kInflated, payload);
}

void AnswerWriter::outOfLimits() { record(kOutOfLimits, {}); }

void AnswerWriter::end(bool done) { record(kEnd, std::string(1, done ? '\1' : '\0')); }

namespace {

// The bounds of a record's length, by its kind; false for a kind that is none of the protocol's.
bool recordBounds(std::uint8_t kind, std::size_t& least, std::size_t& most)
{
    // The least lengths let the take functions below read their fixed fields without a check, and
    // the greatest bound what ReadAnswer holds in memory for one record.
    switch (kind) {
    case kMember:
        least = kMemberFixed;
        most = kMemberFixed + kNameLimit;
        return true;
    case kReport:
        least = kReportFixed;
        most = kReportFixed + kTextLimit;
        return true;
    case kInflated:
        least = most = kInflatedSize;
        return true;
    case kOutOfLimits:
        least = most = 0;
        return true;
    case kEnd:
        least = most = 1;
        return true;
    default:
        return false;
    }
}

// Each takes one record's payload into the answer; what is out of protocol in it, or nothing.
std::string takeMember(const std::string& bytes, Job job, Answer& answer)
{
    Member member;
    member.index = takeSigned(bytes, 0);
    member.size = takeSigned(bytes, 8);
    const auto flags = static_cast<std::uint8_t>(bytes[16]);
    member.encrypted = (flags & kEncrypted) != 0;
    member.sizeInconsistent = (flags & kSizeInconsistent) != 0;
    member.name = bytes.substr(kMemberFixed);
    if (job != Job::List || answer.members.size() == kMemberLimit)
        return "a member more than it may list";
    // Indexes must rise but may skip, as folders are counted and not listed: 0, 2, 5 passes, 2, 2
    // does not. Starting from -1 also refuses a negative first index.
    const std::int64_t previous = answer.members.empty() ? -1 : answer.members.back().index;
    if (member.index <= previous || member.size < -1 || (flags & ~(kEncrypted | kSizeInconsistent)) != 0)
        return "a member of index " + std::to_string(member.index) + " and size " + std::to_string(member.size);
    if (!IsUtf8(member.name) || member.name.find('\0') != std::string::npos)
        return "a member's name that is no UTF-8 text";
    answer.members.push_back(std::move(member));
    return {};
}

std::string takeReport(const std::string& bytes, Answer& answer)
{
    ReportRecord report;
    report.unit = static_cast<ReportUnit>(static_cast<std::uint8_t>(bytes[0]));
    report.id = static_cast<std::uint16_t>(take(bytes, 1, 2));
    const auto type = static_cast<std::uint8_t>(bytes[3]);
    report.type = type == 0 ? veltrane::DialogType::Warning : veltrane::DialogType::Error;
    report.text = bytes.substr(kReportFixed);
    if (answer.reports.size() == kReportLimit)
        return "more reports than it may give";
    // The unit was cast from a raw byte and may be no value of the enum, so it is checked before
    // the report is kept.
    if (type > 1 || (report.unit != ReportUnit::Archive && report.unit != ReportUnit::FileStreaming) ||
        !reportAllowed(report.unit, report.id))
        return "a report of unit " + std::to_string(static_cast<int>(report.unit)) + " and message " +
               std::to_string(report.id);
    if (!cleanText(report.text))
        return "a report whose text is no clean UTF-8 text";
    answer.reports.push_back(std::move(report));
    return {};
}

std::string takeInflated(const std::string& bytes, Job job, Answer& answer)
{
    // Filled in before the checks, so these facts count only once answer.inflated is set.
    InflatedFacts& facts = answer.facts;
    facts.size = takeSigned(bytes, 0);
    facts.packedSize = takeSigned(bytes, 8);
    const auto destination = static_cast<std::uint8_t>(bytes[16]);
    facts.destination = destination == 0 ? Destination::Small : Destination::Large;
    if (job != Job::Inflate || answer.inflated)
        return "a member's facts where none belong";
    // Only the packed size may be -1. The small file is good for kHeldLimit bytes at most, the
    // same bound by which the reader picks it.
    if (facts.size < 0 || facts.size > kImageLimit || facts.packedSize < -1 || facts.packedSize > kImageLimit ||
        destination > 1 || (facts.destination == Destination::Small && facts.size > kHeldLimit))
        return "a member of " + std::to_string(facts.size) + " bytes, " + std::to_string(facts.packedSize) +
               " packed, in file " + std::to_string(destination);
    answer.inflated = true;
    return {};
}

std::string takeEnd(const std::string& bytes, Job job, Answer& answer)
{
    const auto done = static_cast<std::uint8_t>(bytes[0]);
    // An inflation is done exactly when its facts came: done without them, or facts without done,
    // is refused. A listing may end either way.
    if (done > 1 || (job == Job::Inflate && (done == 1) != answer.inflated))
        return "an end that does not fit the answer";
    answer.done = done == 1;
    return {};
}

} // namespace

AnswerState ReadAnswer(int fd, Job job, std::chrono::steady_clock::time_point deadline, Answer& answer,
                       std::string& why)
{
    answer = Answer{};
    why.clear();
    PipeReader pipe(fd, deadline);
    std::string bytes;
    bool partial = false;
    auto outOfProtocol = [&why](std::string text) {
        why = std::move(text);
        return AnswerState::OutOfProtocol;
    };
    // A read that did not give the bytes: the pipe closed (before the answer, or inside it),
    // failed, or the time ran out.
    auto unread = [&](PipeReader::Got got, bool atStart) {
        if (got == PipeReader::Got::TimedOut)
            return AnswerState::TimedOut;
        if (got == PipeReader::Got::Failed)
            return outOfProtocol("its answer cannot be read");
        // Closed before the first byte is None; closed after 3 of the greeting's 6 bytes, or
        // anywhere later without an end record, is Cut.
        return atStart && !partial ? AnswerState::None : AnswerState::Cut;
    };

    if (const PipeReader::Got got = pipe.read(bytes, sizeof kGreeting + 2, partial); got != PipeReader::Got::Bytes)
        return unread(got, true);
    if (bytes.compare(0, sizeof kGreeting, kGreeting, sizeof kGreeting) != 0)
        return outOfProtocol("its answer is not of this program");
    if (const auto version = take(bytes, sizeof kGreeting, 2); version != kProtocolVersion)
        return outOfProtocol("it answers in version " + std::to_string(version) + " of its protocol, not " +
                             std::to_string(kProtocolVersion));

    for (;;) {
        if (const PipeReader::Got got = pipe.read(bytes, kHeaderSize, partial); got != PipeReader::Got::Bytes)
            return unread(got, false);
        const auto kind = static_cast<std::uint8_t>(bytes[0]);
        const std::uint64_t length = take(bytes, 1, 4);
        std::size_t least = 0;
        std::size_t most = 0;
        if (!recordBounds(kind, least, most))
            return outOfProtocol("a record of unknown kind " + std::to_string(kind));
        // Checked before the read: a length field can say almost 4 GiB, and the payload is
        // gathered in memory.
        if (length < least || length > most)
            return outOfProtocol("a record of kind '" + std::string(1, static_cast<char>(kind)) + "' and " +
                                 std::to_string(length) + " bytes");
        if (const PipeReader::Got got = pipe.read(bytes, static_cast<std::size_t>(length), partial);
            got != PipeReader::Got::Bytes)
            return unread(got, false);

        std::string wrong;
        // recordBounds has let five kinds through, so the last branch is kOutOfLimits.
        if (kind == kMember)
            wrong = takeMember(bytes, job, answer);
        else if (kind == kReport)
            wrong = takeReport(bytes, answer);
        else if (kind == kInflated)
            wrong = takeInflated(bytes, job, answer);
        else if (kind == kEnd)
            wrong = takeEnd(bytes, job, answer);
        else
            answer.outOfLimits = true;
        if (!wrong.empty())
            return outOfProtocol(wrong);
        // The extra read waits for the pipe to close, so an answer is Complete only when the
        // writing end is gone; a reader that holds it open past the deadline is TimedOut even
        // after its end record.
        if (kind == kEnd || kind == kOutOfLimits) {
            // Nothing may follow.
            const PipeReader::Got after = pipe.read(bytes, 1, partial);
            if (after == PipeReader::Got::Bytes)
                return outOfProtocol("bytes after the end of its answer");
            return after == PipeReader::Got::End ? AnswerState::Complete : unread(after, false);
        }
    }
}

} // namespace Archive::detail
