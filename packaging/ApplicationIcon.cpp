#include "ApplicationIcon.h"

#include <QGuiApplication>
#include <QSize>
#include <QString>

namespace desktop {

QIcon applicationIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/veltrane/icons/%1x%1/apps/veltrane.png").arg(size), QSize(size, size));
    return icon;
}

void useApplicationIcon()
{
    QGuiApplication::setWindowIcon(applicationIcon());
    // Wayland matches the window to veltrane.desktop by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("veltrane"));
}

} // namespace desktop
