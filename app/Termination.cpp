#include "Termination.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#endif

namespace startup {

#ifdef Q_OS_UNIX

namespace {

// Read end, write end; -1 until catchTermination has made them.
int pipeEnds[2] = {-1, -1};

extern "C" void onTerminationSignal(int)
{
    // Only what a signal handler may do: one write, errno left as it was.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = saved;
}

bool closeOnExecNonBlocking(int fd)
{
    return ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0 && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) == 0;
}

} // namespace

bool catchTermination()
{
    if (pipeEnds[0] >= 0)
        return true;
    int ends[2];
    if (::pipe(ends) != 0)
        return false;
    if (!closeOnExecNonBlocking(ends[0]) || !closeOnExecNonBlocking(ends[1])) {
        ::close(ends[0]);
        ::close(ends[1]);
        return false;
    }
    pipeEnds[0] = ends[0];
    pipeEnds[1] = ends[1];
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0;
}

TerminationWatch::TerminationWatch(std::function<void()> onRequest) : m_onRequest(std::move(onRequest))
{
    if (pipeEnds[0] < 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(pipeEnds[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] {
        // Every signal since the last look is one request: the pipe is emptied first.
        char bytes[64];
        while (::read(pipeEnds[0], bytes, sizeof bytes) > 0) {
        }
        m_onRequest();
    });
}

#else

bool catchTermination() { return true; }

TerminationWatch::TerminationWatch(std::function<void()> onRequest) : m_onRequest(std::move(onRequest)) {}

#endif

TerminationWatch::~TerminationWatch() = default;

} // namespace startup
