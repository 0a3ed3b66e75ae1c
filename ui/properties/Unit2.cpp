#include "Unit2.h"

#include <QIcon>
#include <QWidget>

namespace Unit2 {

// Placeholder until the dialog lands.
void ShowPropertiesDialog(QWidget*, const std::array<QIcon, 4>&) {}

} // namespace Unit2
