#pragma once
// The properties dialog of the open image.
#include <array>

class QIcon;
class QWidget;

namespace Unit2 {

// Creates the modal dialog, fills it from the open medium, runs it and destroys it.
// formatIcons: FDI, TRD, SPC, TAP, as the main window loaded them.
void ShowPropertiesDialog(QWidget* owner, const std::array<QIcon, 4>& formatIcons);

} // namespace Unit2
