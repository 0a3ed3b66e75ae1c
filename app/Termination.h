#pragma once
// A SIGTERM, as a desktop sends its programs at logout, turned into a call on the GUI thread, so
// that the program ends as closing its window does, settings saved. The signal handler only writes
// a byte into a pipe of its own; a socket notifier reads it in the event loop (Linux and macOS).
//
// Windows sends a windowed program no SIGTERM at logout but the session's end as a window message,
// which Qt turns into aboutToQuit; a console control handler is not needed there, since it is
// called only for programs with a console, which this one is not.
#include <functional>
#include <memory>

class QSocketNotifier;

namespace startup {

// Installs the handler and its pipe. Called first thing in main, before the application object,
// so that a SIGTERM that comes while the program starts waits in the pipe instead of ending it
// there and then. False where the pipe could not be made (SIGTERM then ends the program at once).
// Does nothing and returns true where there is no SIGTERM to catch.
bool catchTermination();

// Once the application object exists, and as long as it lives: calls `onRequest` in the event
// loop for each SIGTERM caught since catchTermination, also for one that came before it.
class TerminationWatch {
public:
    explicit TerminationWatch(std::function<void()> onRequest);
    ~TerminationWatch();
    TerminationWatch(const TerminationWatch&) = delete;
    TerminationWatch& operator=(const TerminationWatch&) = delete;

private:
    std::function<void()> m_onRequest;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace startup
