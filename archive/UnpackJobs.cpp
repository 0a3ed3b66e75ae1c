#include "UnpackJobs.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "ArchiveReader.h"
#include "FileStreaming.h"

namespace Archive::detail {

namespace {

constexpr veltrane::DialogType kError = veltrane::DialogType::Error;

bool list(Reader& reader, AnswerWriter& answer)
{
    if (!reader.open())
        return false;
    Member member;
    bool atEnd = false;
    std::size_t listed = 0;
    while (reader.next(member, atEnd)) {
        if (listed == kMemberLimit) {
            reader.report(ReportUnit::Archive, msgTooManyMembers, std::to_string(kMemberLimit),
                          veltrane::DialogType::Warning);
            return true;
        }
        answer.member(member);
        if (answer.failed())
            return false;
        ++listed;
    }
    return atEnd;
}

bool inflate(Reader& reader, const UnpackJob& job, const UnpackFiles& files, AnswerWriter& answer)
{
    const Member& wanted = job.member;
    const bool oneImage = job.name.kind == Kind::OneImage;
    Member member;
    if (!reader.open() || !reader.seekMember(wanted, member))
        return false;
    auto refuse = [&reader](std::uint16_t id, std::string_view text) {
        reader.report(ReportUnit::Archive, id, text, kError);
        return false;
    };
    // Over the limit, a member is refused as a file over it is.
    auto tooLarge = [&reader] {
        reader.report(ReportUnit::FileStreaming, FileStreaming::msgFileTooLarge, {}, kError);
        return false;
    };
    if (member.encrypted)
        return refuse(msgEncryptedMember, member.name);
    if (member.size > kImageLimit)
        return tooLarge();
    if (member.sizeInconsistent)
        return refuse(msgSizeDisagrees, "'" + member.name + "' has two sizes");
    // A member whose directory says it is small goes into memory; one that may be larger (or says
    // nothing) into the temporary folder.
    InflatedFacts facts;
    facts.destination = member.size >= 0 && member.size <= kHeldLimit ? Destination::Small : Destination::Large;
    const int out = facts.destination == Destination::Small ? files.small : files.large;
    const bool zip = reader.isZip();
    const bool compressed = reader.compressed();
    const std::int64_t packedFrom = reader.fileBytesRead();
    // Never further than one byte past what the directory says, nor past the limit: that byte is
    // enough to know the member is larger than it claims, and it is not written.
    const std::int64_t bound = member.size >= 0 ? member.size : kImageLimit;
    std::vector<std::uint8_t> chunk(64 * 1024);
    std::int64_t total = 0;
    for (;;) {
        const std::int64_t got = reader.read(chunk.data(), static_cast<std::int64_t>(chunk.size()), member);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        if (total + got > bound) {
            if (member.size < 0)
                return tooLarge();
            return refuse(msgSizeDisagrees,
                          "'" + member.name + "' says " + std::to_string(member.size) + " bytes and holds more");
        }
        if (!WriteAll(out, chunk.data(), static_cast<std::size_t>(got)))
            return refuse(msgTemporaryFile, std::strerror(errno));
        total += got;
    }
    if (member.size >= 0 && total != member.size)
        return refuse(msgSizeDisagrees, "'" + member.name + "' says " + std::to_string(member.size) +
                                            " bytes and holds " + std::to_string(total));
    facts.size = total;
    if (oneImage)
        facts.packedSize = reader.fileSize();
    else if (zip)
        facts.packedSize = reader.fileBytesRead() - packedFrom;
    else if (!compressed)
        facts.packedSize = total; // a plain tar stores its members as they are
    answer.inflated(facts);
    return true;
}

} // namespace

void RunUnpackJob(const UnpackJob& job, const UnpackFiles& files, AnswerWriter& answer)
{
    answer.greet();
    try {
        Reader reader(files.archive, job.name, answer);
        const bool done = job.job == Job::List ? list(reader, answer) : inflate(reader, job, files, answer);
        answer.end(done);
    } catch (const std::bad_alloc&) {
        answer.outOfLimits();
    }
}

} // namespace Archive::detail
