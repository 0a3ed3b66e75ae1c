/*
 * Puts the question together, shows it and turns the button clicked into an answer. Whatever is
 * not a click on Replace or Keep comes out as Cancel.
 */
#include "ReplaceQuestion.h"

#include <QMessageBox>
#include <QPushButton>

namespace Viewer {

ReplaceAnswer askReplace(QWidget* parent, const QString& folder, const QStringList& names, bool others)
{
    // A few names are listed; past them, how many more there are.
    constexpr int kListed = 8;
    // The folder is filled in last, so that a percent marker inside the path is not taken for a
    // place to fill.
    QString text = names.size() == 1
                       ? QStringLiteral("A file of this name exists in %1 already:").arg(folder)
                       : QStringLiteral("%1 files of these names exist in %2 already:").arg(names.size()).arg(folder);
    for (int i = 0; i < names.size() && i < kListed; ++i)
        text += QStringLiteral("\n    ") + names[i];
    // With 11 names, eight are listed and this line says "and 3 more"; with exactly eight it is
    // left out.
    if (names.size() > kListed)
        text += QStringLiteral("\n    and %1 more").arg(names.size() - kListed);
    text += names.size() == 1 ? QStringLiteral("\n\nReplace it?") : QStringLiteral("\n\nReplace them?");

    QMessageBox box(QMessageBox::Question, QStringLiteral("Replace"), text, QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("ReplaceQuestion"));
    QPushButton* replace = box.addButton(QStringLiteral("&Replace"), QMessageBox::AcceptRole);
    replace->setObjectName(QStringLiteral("ReplaceButton"));
    QPushButton* keep = nullptr;
    if (others) {
        keep = box.addButton(names.size() == 1 ? QStringLiteral("&Keep it") : QStringLiteral("&Keep them"),
                             QMessageBox::NoRole);
        keep->setObjectName(QStringLiteral("KeepButton"));
    }
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    // Cancel is both the default and the escape button, so a hasty Enter or Escape replaces
    // nothing.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == replace)
        return ReplaceAnswer::Replace;
    // Without Keep on offer the pointer is null, and clickedButton() can be null too: the first
    // test stops the two from matching.
    if (keep != nullptr && box.clickedButton() == keep)
        return ReplaceAnswer::Keep;
    return ReplaceAnswer::Cancel;
}

} // namespace Viewer
