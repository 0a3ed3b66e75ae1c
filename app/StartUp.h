#pragma once
// What the program entry settles before the application object exists: a request for the usage
// or the version text, and whether there is a display to show the window on.
#include <string>

namespace startup {

enum class Request { Window, Help, Version };

// Only the first argument can ask for a text, and only as exactly "--help" or "--version";
// anything else (including "./--help") is the image to open, and further arguments are ignored.
Request requestFor(int argc, const char* const* argv);

std::string helpText();
std::string versionText(); // "veltrane " and the project version, then the copyright and licence lines

// The environment as far as choosing a display goes; null for an unset variable.
struct DisplayEnvironment {
    const char* platform = nullptr;       // QT_QPA_PLATFORM
    const char* display = nullptr;        // DISPLAY
    const char* waylandDisplay = nullptr; // WAYLAND_DISPLAY
    const char* waylandSocket = nullptr;  // WAYLAND_SOCKET
};
DisplayEnvironment currentDisplayEnvironment();

// Empty when a window can be expected to open; otherwise the one line to print before ending.
// On X11 and Wayland systems that is the case with no platform chosen (by QT_QPA_PLATFORM or a
// -platform argument) and neither an X display nor a Wayland one named; elsewhere never.
std::string missingDisplay(const DisplayEnvironment& environment, int argc, const char* const* argv);

// While it lives, a platform plugin that cannot start makes the program print one line and end
// with status 1 instead of aborting; every other message Qt gives meanwhile is passed on when it
// is released. Construct it before the application object, release it once that exists.
class PlatformStartGuard {
public:
    PlatformStartGuard();
    ~PlatformStartGuard();
    PlatformStartGuard(const PlatformStartGuard&) = delete;
    PlatformStartGuard& operator=(const PlatformStartGuard&) = delete;
    void release();

private:
    bool m_active = true;
};

} // namespace startup
