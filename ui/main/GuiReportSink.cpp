#include "GuiReportSink.h"

#include <QApplication>
#include <QString>
#include <QStringList>

#include "HostText.h"
#include "Messages.h"

namespace Unit1 {

QString reportText(const veltrane::Report& report)
{
    // Decoded first, so that the escaping sees characters whatever the host's code page, and
    // the form's own line breaks kept as the box shows them.
    const std::vector<std::string> lines = veltrane::reportLines(veltrane::fromHostText(report.text).toStdString());
    QStringList shown;
    for (const std::string& line : lines)
        shown << QString::fromStdString(line);
    return shown.join(QLatin1Char('\r'));
}

void GuiReportSink::report(const veltrane::Report& report)
{
    const MessageKind kind = report.kind == veltrane::DialogType::Warning ? MessageKind::Warning : MessageKind::Error;
    showMessage(QApplication::activeWindow(), kind, reportText(report));
}

} // namespace Unit1
