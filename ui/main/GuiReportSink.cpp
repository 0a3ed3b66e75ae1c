#include "GuiReportSink.h"

#include <QApplication>
#include <QString>

#include "Messages.h"

namespace Unit1 {

QString reportText(const veltrane::Report& report)
{
    return QString::fromLocal8Bit(report.text.data(), static_cast<qsizetype>(report.text.size()));
}

void GuiReportSink::report(const veltrane::Report& report)
{
    const MessageKind kind = report.kind == veltrane::DialogType::Warning ? MessageKind::Warning : MessageKind::Error;
    showMessage(QApplication::activeWindow(), kind, reportText(report));
}

} // namespace Unit1
