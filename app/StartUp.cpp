#include "StartUp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <QString>
#include <QtGlobal>

#include "Vars.h"

#ifndef VELTRANE_VERSION
#define VELTRANE_VERSION "0.0.0"
#endif

namespace startup {

namespace {

bool named(const char* value) { return value && *value; }

std::string described(const char* name, const char* value)
{
    return std::string(name) + (named(value) ? std::string("=") + value : std::string(" unset"));
}

// Messages that Qt gives while the application object is made, kept until it is known whether
// the window can start at all.
struct HeldMessage {
    QtMsgType type;
    std::string file;
    int line;
    std::string function;
    std::string category;
    QString text;
};

std::mutex heldLock;
std::vector<HeldMessage> held;
QtMessageHandler passOn = nullptr;

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        // Qt gives up here when no platform plugin can start, and would abort next.
        const DisplayEnvironment environment = currentDisplayEnvironment();
        std::fprintf(stderr, "veltrane: cannot show the window: no display could be opened (%s, %s, %s)\n",
                     described("DISPLAY", environment.display).c_str(),
                     described("WAYLAND_DISPLAY", environment.waylandDisplay).c_str(),
                     described("QT_QPA_PLATFORM", environment.platform).c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }
    const std::lock_guard<std::mutex> lock(heldLock);
    held.push_back({type, context.file ? context.file : "", context.line, context.function ? context.function : "",
                    context.category ? context.category : "", text});
}

} // namespace

Request requestFor(int argc, const char* const* argv)
{
    if (argc < 2 || !argv[1])
        return Request::Window;
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)
        return Request::Help;
    if (std::strcmp(argv[1], "--version") == 0)
        return Request::Version;
    return Request::Window;
}

std::string helpText()
{
    return "Usage: veltrane [IMAGE]\n"
           "       veltrane --help | --version\n"
           "Shows the catalogue of a ZX Spectrum disk image (TRD, FDI, SCL, Hobeta, TD0, IMD, DSK) or tape\n"
           "image (TAP, SPC, TZX) in a window, and opens IMAGE at start if it is given. A name without an\n"
           "extension is opened as .fdi; arguments after the image are ignored. An image named like an\n"
           "option is opened by its path, as ./--help.\n"
           "\n"
           "  --help, -h  show this text (as the first argument only)\n"
           "  --version   show the version\n"
           "\n"
           "veltrane-ls lists an image on standard output, without a window.\n";
}

std::string versionText()
{
    return std::string("veltrane ") + VELTRANE_VERSION + "\n" + Vars::CopyrightLine + "\n" + Vars::LicenseLine;
}

DisplayEnvironment currentDisplayEnvironment()
{
    DisplayEnvironment environment;
    environment.platform = std::getenv("QT_QPA_PLATFORM");
    environment.display = std::getenv("DISPLAY");
    environment.waylandDisplay = std::getenv("WAYLAND_DISPLAY");
    environment.waylandSocket = std::getenv("WAYLAND_SOCKET");
    return environment;
}

std::string missingDisplay(const DisplayEnvironment& environment, int argc, const char* const* argv)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
    if (named(environment.platform) || named(environment.display) || named(environment.waylandDisplay) ||
        named(environment.waylandSocket))
        return {};
    for (int i = 1; i < argc; ++i) {
        if (argv[i] && (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0))
            return {};
    }
    return "veltrane: cannot show the window: there is no display (DISPLAY and WAYLAND_DISPLAY are unset); "
           "veltrane-ls lists an image without one";
#else
    (void)environment;
    (void)argc;
    (void)argv;
    return {};
#endif
}

PlatformStartGuard::PlatformStartGuard() { passOn = qInstallMessageHandler(holdMessage); }

PlatformStartGuard::~PlatformStartGuard() { release(); }

void PlatformStartGuard::release()
{
    if (!m_active)
        return;
    m_active = false;
    qInstallMessageHandler(passOn);
    std::vector<HeldMessage> messages;
    {
        const std::lock_guard<std::mutex> lock(heldLock);
        messages.swap(held);
    }
    for (const HeldMessage& message : messages) {
        const QMessageLogContext context(message.file.empty() ? nullptr : message.file.c_str(), message.line,
                                         message.function.empty() ? nullptr : message.function.c_str(),
                                         message.category.empty() ? nullptr : message.category.c_str());
        passOn(message.type, context, message.text);
    }
}

} // namespace startup
