#include "GuiReportSink.h"

#include <QApplication>
#include <QString>

#include "Cp1252Text.h"
#include "Messages.h"

namespace Unit1 {

QString reportText(const veltrane::Report& report) { return veltrane::fromCp1252(report.text); }

void GuiReportSink::report(const veltrane::Report& report)
{
    const MessageKind kind = report.kind == veltrane::DialogType::Warning ? MessageKind::Warning : MessageKind::Error;
    showMessage(QApplication::activeWindow(), kind, reportText(report));
}

} // namespace Unit1
