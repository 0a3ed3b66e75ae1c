// The members of an archive as the archive reader, veltrane-unpack, lists and inflates them.
#include <sys/stat.h>

#include "Archive.h"
#include "MemberSource.h"
#include "Unpacker.h"

namespace Archive {

using namespace detail;

bool ListMembers(FileStreaming::FileStreamRef& archive, const ArchiveName& name, std::vector<Member>& members)
{
    members.clear();
    UnpackJob job;
    job.job = Job::List;
    job.name = name;
    Answer answer;
    if (!RunReader(job, archive, nullptr, answer))
        return false;
    members = std::move(answer.members);
    return answer.done;
}

bool OpenMember(FileStreaming::FileStreamRef& archive, const ArchiveName& name, const Member& wanted,
                const FileStreaming::TFileInformation& information, FileStreaming::FileStreamRef& memberStream,
                MemberFacts& facts)
{
    memberStream.reset();
    facts = MemberFacts{};
    MemberFiles files;
    if (!MakeMemberFiles(files)) {
        FileStreaming::ReleaseFileStream(archive);
        return false;
    }
    UnpackJob job;
    job.job = Job::Inflate;
    job.name = name;
    job.member.index = wanted.index;
    job.member.name = wanted.name;
    Answer answer;
    const bool answered = RunReader(job, archive, &files, answer);
    FileStreaming::ReleaseFileStream(archive);
    if (!answered || !answer.done)
        return false;
    // The file it says it wrote holds what it says, and the other nothing.
    const bool small = answer.facts.destination == Destination::Small;
    Descriptor& file = small ? files.small : files.large;
    struct stat written {};
    struct stat other {};
    if (::fstat(file.get(), &written) != 0 || written.st_size != answer.facts.size ||
        ::fstat((small ? files.large : files.small).get(), &other) != 0 || other.st_size != 0) {
        ReportUnitError(msgReaderFailed, "it answered out of protocol: a member whose file does not hold what it says",
                        veltrane::DialogType::Error);
        return false;
    }
    facts.size = answer.facts.size;
    facts.packedSize = answer.facts.packedSize;
    memberStream = FileStreaming::MakeFileStream(std::make_unique<MemberSource>(std::move(file), information),
                                                 static_cast<std::int32_t>(facts.size));
    return true;
}

} // namespace Archive
