// veltrane: the texts and the display check that need no window, then the application object,
// the report sink, the medium and the main window that shows it, which a SIGTERM closes as the
// user does.
#include <cstdio>

#include <QApplication>

#include "ApplicationIcon.h"
#include "GuiReportSink.h"
#include "StartUp.h"
#include "Termination.h"
#include "Unit1.h"
#include "Vars.h"
#include "zxMedia.h"

int main(int argc, char* argv[])
{
    switch (startup::requestFor(argc, argv)) {
    case startup::Request::Help:
        std::fputs(startup::helpText().c_str(), stdout);
        return 0;
    case startup::Request::Version:
        std::printf("%s\n", startup::versionText().c_str());
        return 0;
    case startup::Request::Window:
        break;
    }
    // First, so that a SIGTERM while the program starts waits until the window can take it.
    startup::catchTermination();
    const std::string noDisplay = startup::missingDisplay(startup::currentDisplayEnvironment(), argc, argv);
    if (!noDisplay.empty()) {
        std::fprintf(stderr, "%s\n", noDisplay.c_str());
        return 1;
    }

    startup::PlatformStartGuard platformStart;
    QApplication application(argc, argv);
    platformStart.release();
    QApplication::setOrganizationName(QString::fromLatin1(Vars::OrganizationName));
    QApplication::setApplicationName(QString::fromLatin1(Vars::ProductName));
    desktop::useApplicationIcon();

    Unit1::GuiReportSink sink;
    veltrane::ScopedReportSink reports(sink);

    // The one image open at a time: what the window opens into and shows, as long as it runs.
    zxMedia::MediaState media;
    Unit1::StartupOptions options;
    options.arguments = QApplication::arguments().mid(1);
    Unit1::TForm1 form(media, options);
    // A start-up that asked for the end stops here, before the window takes any input.
    if (form.startupFailed())
        return 1;
    // A SIGTERM (as at logout) closes the window as the user does, which saves the settings, and
    // ends the program even while a dialog or message box runs a loop of its own.
    const startup::TerminationWatch termination([&form] {
        form.close();
        QCoreApplication::quit();
    });
    // Windows ends a session with a message that Qt turns into aboutToQuit: the same close. After
    // the window has closed it does nothing.
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &form, [&form] { form.close(); });
    form.show();
    return QApplication::exec();
}
