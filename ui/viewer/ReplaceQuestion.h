#pragma once
// The one question the program asks before it writes: whether files that are there already are
// to be replaced. Asked by the table's Extract and the viewer's Save.
#include <QString>
#include <QStringList>

class QWidget;

namespace Viewer {

enum class ReplaceAnswer {
    Replace, // replace them
    Keep,    // keep them and write the others (offered only when others are to be written)
    Cancel,  // write nothing
};

// Asks, in a modal box ("ReplaceQuestion"), whether the files of these names in the folder are
// to be replaced; `others` says whether files other than these are to be written too.
ReplaceAnswer askReplace(QWidget* parent, const QString& folder, const QStringList& names, bool others);

} // namespace Viewer
