#include "Unpacker.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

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
    std::array<char, 4096> self{};
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (length <= 0)
        return {};
    std::string path(self.data(), static_cast<std::size_t>(length));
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
    if (::pipe2(ends, O_CLOEXEC) != 0) {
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
