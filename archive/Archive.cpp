#include "Archive.h"

#include <array>
#include <limits>

#include "ArchiveReader.h"
#include "HostPath.h"
#include "MemberSource.h"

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
};

constexpr std::int64_t kImageLimit = std::numeric_limits<std::int32_t>::max(); // the checked stream's sizes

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
    Reader reader(archive, name);
    if (!reader.open())
        return false;
    Member member;
    bool atEnd = false;
    while (reader.next(member, atEnd)) {
        if (members.size() == kMemberLimit) {
            ReportUnitError(msgTooManyMembers, std::to_string(kMemberLimit), veltrane::DialogType::Warning);
            return true;
        }
        members.push_back(std::move(member));
    }
    return atEnd;
}

bool OpenMember(FileStreaming::FileStreamRef& archive, const ArchiveName& name, const Member& wanted,
                const FileStreaming::TFileInformation& information, FileStreaming::FileStreamRef& memberStream,
                MemberFacts& facts)
{
    memberStream.reset();
    facts = MemberFacts{};
    auto refuse = [&archive](std::uint16_t id, std::string_view text) {
        ReportUnitError(id, text, veltrane::DialogType::Error);
        FileStreaming::ReleaseFileStream(archive);
        return false;
    };
    // Over the limit, a member is refused as a file over it is.
    auto tooLarge = [&archive] {
        FileStreaming::ReportUnitError(FileStreaming::msgFileTooLarge, {}, veltrane::DialogType::Error);
        FileStreaming::ReleaseFileStream(archive);
        return false;
    };
    std::vector<std::uint8_t> held;
    std::int64_t total = 0;
    std::int64_t packedFrom = 0;
    bool zip = false;
    bool compressed = false;
    {
        Reader reader(archive, name);
        Member member;
        if (!reader.open() || !reader.seekMember(wanted, member)) {
            FileStreaming::ReleaseFileStream(archive);
            return false;
        }
        if (member.encrypted)
            return refuse(msgEncryptedMember, member.name);
        if (member.size > kImageLimit)
            return tooLarge();
        if (member.sizeInconsistent)
            return refuse(msgSizeDisagrees, "'" + member.name + "' has two sizes");
        if (member.size >= 0 && member.size <= kHeldLimit)
            held.reserve(static_cast<std::size_t>(member.size));
        zip = reader.isZip();
        compressed = reader.compressed();
        packedFrom = reader.fileBytesRead();
        // Never further than one byte past what the directory says, nor past the limit: that byte
        // is enough to know the member is larger than it claims.
        const std::int64_t bound = member.size >= 0 ? member.size : kImageLimit;
        std::vector<std::uint8_t> chunk(64 * 1024);
        for (;;) {
            const std::int64_t got = reader.read(chunk.data(), static_cast<std::int64_t>(chunk.size()), member);
            if (got < 0) {
                FileStreaming::ReleaseFileStream(archive);
                return false;
            }
            if (got == 0)
                break;
            total += got;
            if (total > bound) {
                if (member.size < 0)
                    return tooLarge();
                return refuse(msgSizeDisagrees,
                              "'" + member.name + "' says " + std::to_string(member.size) + " bytes and holds more");
            }
            if (total <= kHeldLimit)
                held.insert(held.end(), chunk.data(), chunk.data() + got);
            else
                std::vector<std::uint8_t>().swap(held);
        }
        if (member.size >= 0 && total != member.size)
            return refuse(msgSizeDisagrees, "'" + member.name + "' says " + std::to_string(member.size) +
                                                " bytes and holds " + std::to_string(total));
        if (zip)
            facts.packedSize = reader.fileBytesRead() - packedFrom;
    }
    facts.size = total;
    if (name.kind == Kind::OneImage)
        facts.packedSize = FileStreaming::FileStreamSize(archive);
    else if (!zip && !compressed && facts.packedSize < 0)
        facts.packedSize = total; // a plain tar stores its members as they are

    if (total <= kHeldLimit) {
        FileStreaming::ReleaseFileStream(archive);
        memberStream = FileStreaming::MakeFileStream(std::make_unique<MemberSource>(std::move(held), information),
                                                     static_cast<std::int32_t>(total));
    } else {
        memberStream =
            FileStreaming::MakeFileStream(std::make_unique<MemberSource>(std::move(archive), name, wanted, information),
                                          static_cast<std::int32_t>(total));
    }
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
