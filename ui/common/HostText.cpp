/*
 * Passes the view's length to QByteArray, as a string_view need not end in a NUL byte.
 */
#include "HostText.h"

#include <QByteArray>
#include <QFile>

namespace veltrane {

QString fromHostText(std::string_view text)
{
    return QFile::decodeName(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

std::string toHostText(const QString& text) { return QFile::encodeName(text).toStdString(); }

} // namespace veltrane
