// veltrane: the application object, the report sink and the main window, nothing else.
#include <QApplication>

#include "GuiReportSink.h"
#include "Unit1.h"
#include "Vars.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QString::fromLatin1(Vars::OrganizationName));
    QApplication::setApplicationName(QString::fromLatin1(Vars::ProductName));

    Unit1::GuiReportSink sink;
    veltrane::ScopedReportSink reports(sink);

    Unit1::StartupOptions options;
    options.arguments = QApplication::arguments().mid(1);
    Unit1::TForm1 form(options);
    // A start-up that asked for the end stops here, before the window takes any input.
    if (form.startupFailed())
        return 1;
    form.show();
    return QApplication::exec();
}
