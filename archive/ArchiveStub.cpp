// The members of an archive in a build without archives (VELTRANE_WITH_ARCHIVES off): neither
// libarchive nor the archive reader is built, and every archive is refused with one report, so
// that the user hears why an archive does not open.
#include "Archive.h"

namespace Archive {

namespace {

bool notInThisBuild()
{
    ReportUnitError(msgNotInThisBuild, {}, veltrane::DialogType::Error);
    return false;
}

} // namespace

bool ListMembers(FileStreaming::FileStreamRef&, const ArchiveName&, std::vector<Member>& members)
{
    members.clear();
    return notInThisBuild();
}

bool OpenMember(FileStreaming::FileStreamRef& archive, const ArchiveName&, const Member&,
                const FileStreaming::TFileInformation&, FileStreaming::FileStreamRef& memberStream, MemberFacts& facts)
{
    memberStream.reset();
    facts = MemberFacts{};
    FileStreaming::ReleaseFileStream(archive);
    return notInThisBuild();
}

} // namespace Archive
