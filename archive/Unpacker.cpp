#include "Unpacker.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

#include "UnpackLimits.h"

extern char** environ;

namespace Archive::detail {

namespace {

constexpr veltrane::DialogType kError = veltrane::DialogType::Error;

// posix_spawn's file actions and attributes, released on every way out.
struct SpawnSetup {
    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attributes{};
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

void failed(std::string_view why) { ReportUnitError(msgReaderFailed, why, kError); }

// Starts the reader with `given[i]` as its descriptor kArchiveFd + i; the process id, or -1 after
// a report.
pid_t start(const std::string& path, const UnpackJob& job, const std::vector<int>& given)
{
    // The reader's descriptors are set from copies above the numbers they go to, so that no move
    // overwrites the source of another.
    std::vector<Descriptor> copies;
    for (int fd : given) {
        const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, kFirstOtherFd);
        if (copy < 0) {
            failed("its files cannot be passed: " + FileStreaming::SystemErrorText(errno));
            return -1;
        }
        copies.emplace_back(copy);
    }
    SpawnSetup setup;
    for (std::size_t i = 0; i < copies.size(); ++i)
        posix_spawn_file_actions_adddup2(&setup.actions, copies[i].get(), kArchiveFd + static_cast<int>(i));
    // It reads no input and writes no output: what libarchive writes to the error stream before
    // it ends a process (its "Out of memory") is no report of ours. A sanitized reader keeps the
    // program's error stream for the sanitizers' reports.
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_RDONLY, 0);
    if (!kSanitized)
        posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_RDONLY, 0);
    // The signals of its limits and of a closed pipe end it, whatever the program ignores or blocks.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGXCPU, SIGXFSZ})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#if defined(POSIX_SPAWN_CLOEXEC_DEFAULT)
    // macOS: it inherits the descriptors of the actions above and no other, whatever another
    // thread opens meanwhile without close-on-exec (macOS has no close_range for it to close them).
    flags |= POSIX_SPAWN_CLOEXEC_DEFAULT;
#endif
    posix_spawnattr_setflags(&setup.attributes, flags);

    std::vector<std::string> words = JobArguments(job);
    words.insert(words.begin(), path);
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (const int error = ::posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
        error != 0) {
        ReportUnitError(msgReaderMissing, veltrane::quoted(path) + ": " + FileStreaming::SystemErrorText(error),
                        kError);
        return -1;
    }
    return pid;
}

// The reader's end: its wait status, or -1 when it cannot be had (the program reaps its children
// itself).
int waitFor(pid_t pid)
{
    int status = 0;
    for (;;) {
        if (::waitpid(pid, &status, 0) == pid)
            return status;
        if (errno != EINTR)
            return -1;
    }
}

// A pipe whose ends close on exec; false with errno set.
bool makePipe(int (&ends)[2])
{
#if defined(__APPLE__)
    // macOS has no pipe2: the ends are made close-on-exec after. The reader is started with
    // POSIX_SPAWN_CLOEXEC_DEFAULT there, so a reader started in between inherits neither.
    if (::pipe(ends) != 0)
        return false;
    for (const int end : ends) {
        if (::fcntl(end, F_SETFD, FD_CLOEXEC) != 0) {
            const int error = errno;
            ::close(ends[0]);
            ::close(ends[1]);
            errno = error;
            return false;
        }
    }
    return true;
#else
    return ::pipe2(ends, O_CLOEXEC) == 0;
#endif
}

// The running program's own path, links resolved; empty where it cannot be had.
std::string programPath()
{
#if defined(__linux__)
    std::array<char, 4096> self{};
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    return length > 0 ? std::string(self.data(), static_cast<std::size_t>(length)) : std::string();
#elif defined(__APPLE__)
    // The path it was started by, which may pass through a link (bin/veltrane-ls): the reader
    // lies beside the program that the links lead to.
    std::uint32_t size = 0;
    ::_NSGetExecutablePath(nullptr, &size);
    std::vector<char> started(size + 1u, '\0');
    if (::_NSGetExecutablePath(started.data(), &size) != 0)
        return {};
    char* resolved = ::realpath(started.data(), nullptr);
    if (resolved == nullptr)
        return {};
    std::string path(resolved);
    std::free(resolved);
    return path;
#else
    // No way is known here: the reader is found through VELTRANE_UNPACK only.
    return {};
#endif
}

std::string signalText(int signal)
{
    const char* name = ::strsignal(signal);
    return "it was ended by signal " + std::to_string(signal) + (name != nullptr ? std::string(" (") + name + ")" : "");
}

} // namespace

std::string ReaderPath()
{
    if (const char* named = std::getenv(kWorkerVariable); named != nullptr && *named != '\0')
        return named;
    const std::string path = programPath();
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return path.substr(0, slash + 1) + kWorkerName;
}

bool RunReader(const UnpackJob& job, const FileStreaming::FileStreamRef& archive, MemberFiles* files, Answer& answer)
{
    answer = Answer{};
    const std::string path = ReaderPath();
    if (path.empty()) {
        ReportUnitError(msgReaderMissing, "the program's own folder cannot be found", kError);
        return false;
    }
    const int archiveFd = FileStreaming::FileStreamDescriptor(archive);
    if (archiveFd < 0) {
        failed("the archive is no open file");
        return false;
    }
    int ends[2] = {-1, -1};
    if (!makePipe(ends)) {
        failed("no pipe for its answer: " + FileStreaming::SystemErrorText(errno));
        return false;
    }
    Descriptor answerRead(ends[0]);
    Descriptor answerWrite(ends[1]);
    std::vector<int> given{archiveFd, answerWrite.get()};
    if (files != nullptr) {
        given.push_back(files->small.get());
        given.push_back(files->large.get());
    }
    const pid_t pid = start(path, job, given);
    answerWrite.reset(); // the reader's end only: its closing ends the answer
    if (pid < 0)
        return false;

    std::string why;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kAnswerSeconds);
    const AnswerState state = ReadAnswer(answerRead.get(), job.job, deadline, answer, why);
    if (state == AnswerState::TimedOut || state == AnswerState::OutOfProtocol)
        ::kill(pid, SIGKILL);
    answerRead.reset();
    const int status = waitFor(pid);

    if (state == AnswerState::TimedOut) {
        ReportUnitError(msgReaderLimits, {}, kError);
        return false;
    }
    if (state == AnswerState::OutOfProtocol) {
        failed("it answered out of protocol: " + why);
        return false;
    }
    if (status != -1 && WIFSIGNALED(status)) {
        // Its CPU limit (SIGXCPU, then SIGKILL), its file size limit, or the system's memory.
        const int signal = WTERMSIG(status);
        if (signal == SIGXCPU || signal == SIGKILL || signal == SIGXFSZ)
            ReportUnitError(msgReaderLimits, {}, kError);
        else
            failed(signalText(signal));
        return false;
    }
    if (state == AnswerState::Complete && answer.outOfLimits) {
        ReportUnitError(msgReaderLimits, {}, kError);
        return false;
    }
    const int exitStatus = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : 0;
    if (state != AnswerState::Complete) {
        std::string text = state == AnswerState::None ? "it gave no answer" : "its answer was cut short";
        if (exitStatus != 0)
            text += " (exit status " + std::to_string(exitStatus) + ")";
        failed(text);
        return false;
    }
    if (exitStatus != 0) {
        failed("it ended with exit status " + std::to_string(exitStatus));
        return false;
    }
    for (const ReportRecord& report : answer.reports) {
        const veltrane::UnitReporter& reporter =
            report.unit == ReportUnit::Archive ? Reporter : FileStreaming::Reporter;
        veltrane::reportUnitError(reporter, report.id, report.text, report.type);
    }
    return true;
}

} // namespace Archive::detail
