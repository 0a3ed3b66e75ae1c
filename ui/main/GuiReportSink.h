#pragma once
// Shows every unit report in a modal "Warning" or "Error" box with one OK button.
#include <QString>

#include "ReportUnitError.h"

namespace Unit1 {

class GuiReportSink : public veltrane::ReportSink {
public:
    void report(const veltrane::Report& report) override;
};

// Windows-1252 report bytes as text for the screen.
QString reportText(const veltrane::Report& report);

} // namespace Unit1
