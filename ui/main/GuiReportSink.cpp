#include "GuiReportSink.h"

#include <QApplication>
#include <QString>

#include "HostText.h"
#include "Messages.h"

namespace Unit1 {

QString reportText(const veltrane::Report& report) { return veltrane::fromHostText(report.text); }

void GuiReportSink::report(const veltrane::Report& report)
{
    const MessageKind kind = report.kind == veltrane::DialogType::Warning ? MessageKind::Warning : MessageKind::Error;
    showMessage(QApplication::activeWindow(), kind, reportText(report));
}

} // namespace Unit1
