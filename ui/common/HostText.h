#pragma once
// Host texts of the core (file names, and the reports that quote them) are the bytes the file
// system gives: the local 8-bit encoding, the ANSI code page on Windows. The window, the dialog
// and the report boxes turn them into Qt text, and back, through this one conversion.
#include <string>
#include <string_view>

#include <QString>

namespace veltrane {

QString fromHostText(std::string_view text);
std::string toHostText(const QString& text);

} // namespace veltrane
