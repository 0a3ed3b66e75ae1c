#pragma once
// Shows every unit report in a modal "Warning" or "Error" box with one OK button.
#include <QString>

#include "ReportUnitError.h"

namespace Unit1 {

class GuiReportSink : public veltrane::ReportSink {
public:
    void report(const veltrane::Report& report) override;
};

// A report's host text for the screen, decoded as the host's file names are, with the control
// characters of every line escaped (a name's line feed or escape sequence shows as \n or \033).
QString reportText(const veltrane::Report& report);

} // namespace Unit1
