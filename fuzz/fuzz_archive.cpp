// The archive path: the input is a zip (the seeds are zips of a small tape, which the fuzzer
// mutates). The archive reader's jobs run in this process, as veltrane-unpack runs them (with
// the fuzzer's own limits in place of the reader's), and each answer is read back through the
// program's checks of the protocol, which must take it whole: the members are listed, and a few
// of the images among them inflated, loaded and read block by block, as the lister with --check
// reads them.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "ContentReader.h"
#include "FuzzSupport.h"
#include "ImageSource.h"
#include "UnpackJobs.h"
#include "zxMedia.h"

namespace {

using namespace Archive::detail;

// A descriptor closed with its scope.
struct Fd {
    int fd;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Runs the job here and reads its answer as the program reads the reader's.
Answer run(const UnpackJob& job, const UnpackFiles& files)
{
    const Fd answerFile{::memfd_create("answer", MFD_CLOEXEC)};
    fuzzsupport::check(answerFile.fd >= 0);
    AnswerWriter writer(answerFile.fd);
    RunUnpackJob(job, files, writer);
    fuzzsupport::check(!writer.failed() && ::lseek(answerFile.fd, 0, SEEK_SET) == 0);
    Answer answer;
    std::string why;
    const AnswerState state =
        ReadAnswer(answerFile.fd, job.job, std::chrono::steady_clock::now() + std::chrono::hours(1), answer, why);
    fuzzsupport::check(state == AnswerState::Complete);
    return answer;
}

std::vector<std::uint8_t> contents(int fd, std::int64_t size)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    fuzzsupport::check(::pread(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()));
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static veltrane::SilentReportSink sink;
    veltrane::ScopedReportSink guard(sink);
    const std::string& path = fuzzsupport::writeInput(".zip", data, size);
    const Fd archive{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    fuzzsupport::check(archive.fd >= 0);
    UnpackJob list;
    list.name = Archive::ArchiveNameOf(path);
    const Answer listing = run(list, UnpackFiles{archive.fd, -1, -1});
    // A few images are enough to reach every way through a member; many only cost time.
    int tried = 0;
    for (const Archive::Member& member : listing.members) {
        const zxMedia::FormatDescriptor* format = zxMedia::MemberFormat(member.name);
        // Only members that say they are small: they go into memory, and no further than their claim.
        if (format == nullptr || member.size < 0 || member.size > kHeldLimit)
            continue;
        if (++tried > 4)
            break;
        const Fd small{::memfd_create("small", MFD_CLOEXEC)};
        UnpackJob inflate = list;
        inflate.job = Job::Inflate;
        inflate.member.index = member.index;
        inflate.member.name = member.name;
        const Answer inflated = run(inflate, UnpackFiles{archive.fd, small.fd, -1});
        if (!inflated.done)
            continue;
        fuzzsupport::check(inflated.facts.destination == Destination::Small);
        const std::vector<std::uint8_t> image = contents(small.fd, inflated.facts.size);
        zxMedia::MediaState media;
        if (!fuzzsupport::loadThroughFile(fuzzsupport::writeInput(format->mask + 1, image.data(), image.size()), media))
            continue;
        (void)fuzzsupport::tableRows(media, true);
        ContentReader::VisitTapeBlocks(media, [](std::size_t, const std::uint8_t*, std::size_t) {});
    }
    return 0;
}
