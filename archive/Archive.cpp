#include "Archive.h"

#include <array>

#include <sys/stat.h>

#include "HostPath.h"
#include "MemberSource.h"
#include "Unpacker.h"

namespace Archive {

namespace {

using namespace detail;

constexpr veltrane::MessageCause kCauses[] = {
    {msgEncryptedMember, "Member ", veltrane::Embed::Quoted, " is encrypted: it cannot be read without its password"},
    {msgDamagedArchive, "Archive is damaged: ", veltrane::Embed::Text},
    {msgUnsupportedMethod, "Archive member compressed by a method that cannot be read: ", veltrane::Embed::Text},
    {msgArchiveCut, "Archive is cut short: ", veltrane::Embed::Text},
    {msgSizeDisagrees, "Archive member size in its directory disagrees with its data: ", veltrane::Embed::Text},
    {msgNoImage, "No image in the archive"},
    {msgMemberNotFound, "No member ", veltrane::Embed::Quoted, " in the archive"},
    {msgNestedArchive, "Member ", veltrane::Embed::Quoted, " is an archive: archives inside archives are not opened"},
    {msgSeveralImages, "The archive holds ", veltrane::Embed::Text, " images: choose one"},
    {msgTooManyMembers, "The archive holds more than ", veltrane::Embed::Text, " members: the first are listed"},
    {msgReaderLimits, "Archive needs more memory or time than allowed to be read"},
    {msgReaderFailed, "Archive reader failed: ", veltrane::Embed::Text},
    {msgReaderMissing, "Archive reader cannot be started: ", veltrane::Embed::Text},
    {msgTemporaryFile, "No temporary file for the archive member: ", veltrane::Embed::Text},
};

// The lower-cased file-name part.
std::string lowerName(std::string_view path)
{
    std::string name = veltrane::FileNamePart(path);
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

bool endsWith(std::string_view text, std::string_view tail)
{
    return text.size() > tail.size() && text.substr(text.size() - tail.size()) == tail;
}

constexpr std::array<std::string_view, 8> kMemberArchives{".zip",    ".7z",  ".rar",     ".tar",
                                                          ".tar.gz", ".tgz", ".tar.bz2", ".tar.xz"};
constexpr std::array<std::string_view, 3> kCompressors{".gz", ".bz2", ".xz"};

} // namespace

constexpr veltrane::UnitReporter Reporter{UnitName, true, kCauses};

void ReportUnitError(std::uint16_t id, std::string_view callerText, veltrane::DialogType type)
{
    veltrane::reportUnitError(Reporter, id, callerText, type);
}

ArchiveName ArchiveNameOf(std::string_view path)
{
    ArchiveName archive;
    const std::string name = lowerName(path);
    for (std::string_view extension : kMemberArchives) {
        if (endsWith(name, extension)) {
            archive.kind = Kind::Members;
            return archive;
        }
    }
    for (std::string_view extension : kCompressors) {
        if (endsWith(name, extension)) {
            archive.kind = Kind::OneImage;
            const std::string written = veltrane::FileNamePart(path);
            archive.imageName = written.substr(0, written.size() - extension.size());
            return archive;
        }
    }
    return archive;
}

bool IsArchiveName(std::string_view name) { return ArchiveNameOf(name).kind != Kind::None; }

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

const Member* FindMember(const std::vector<Member>& members, std::string_view name)
{
    for (const Member& member : members) {
        if (member.name == name)
            return &member;
    }
    return nullptr;
}

} // namespace Archive
