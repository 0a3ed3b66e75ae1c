#pragma once
// The dialog of Extract...: the folder the files go to and their form (ExtractDialog, with
// ExtractFolderEdit, ExtractBrowseButton, ExtractFormBox and ExtractButtons).
#include <QDialog>

#include "Extract.h"

class QComboBox;
class QDialogButtonBox;
class QLineEdit;

namespace Unit1 {

class TExtractDialog : public QDialog {
    Q_OBJECT
public:
    // `what` says what is taken out ("3 records"); the folder and form are the last ones chosen.
    TExtractDialog(QWidget* parent, const QString& what, const QString& folder, extraction::Form form);

    QString folder() const;
    extraction::Form form() const;

private:
    void browse();
    void updateButtons();

    QLineEdit* m_folder = nullptr;
    QComboBox* m_form = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};

} // namespace Unit1
