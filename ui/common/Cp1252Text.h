#pragma once
// Display texts of the core are Windows-1252 bytes; every control of the window and the dialog
// shows them through this one conversion.
#include <string_view>

#include <QString>

namespace veltrane {

// One character per byte, NUL bytes included; the five bytes that the code page leaves
// undefined show as U+FFFD.
QString fromCp1252(std::string_view text);

} // namespace veltrane
