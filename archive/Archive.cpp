#include "Archive.h"

// What every build has of the unit: its reports and the names of archives. Their members are
// read by the archive reader (ArchiveMembers.cpp), or, in a build without archives, refused with
// one report (ArchiveStub.cpp).
#include <array>

#include "HostPath.h"

namespace Archive {

namespace {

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
    {msgNotInThisBuild, "Images inside archives are not read by this build"},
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

const Member* FindMember(const std::vector<Member>& members, std::string_view name)
{
    for (const Member& member : members) {
        if (member.name == name)
            return &member;
    }
    return nullptr;
}

} // namespace Archive
