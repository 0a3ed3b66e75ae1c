/*
 * Builds the dialog in its constructor and keeps pointers to just the three widgets it reads or
 * changes later. The folder field is the single source for the path: typing and browsing both
 * change its text, and that change re-evaluates the Extract button. After the dialog is accepted,
 * the caller reads the choices through folder() and form().
 */
#include "ExtractDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Unit1 {

namespace {

constexpr extraction::Form kForms[] = {extraction::Form::Raw, extraction::Form::Hobeta, extraction::Form::Tap};

} // namespace

TExtractDialog::TExtractDialog(QWidget* parent, const QString& what, const QString& folder, extraction::Form form)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ExtractDialog"));
    setWindowTitle(QStringLiteral("Extract"));

    auto* text = new QLabel(QStringLiteral("Extract %1 as files into a folder.").arg(what), this);
    text->setObjectName(QStringLiteral("ExtractDialogText"));

    m_folder = new QLineEdit(folder, this);
    m_folder->setObjectName(QStringLiteral("ExtractFolderEdit"));
    auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
    browse->setObjectName(QStringLiteral("ExtractBrowseButton"));
    connect(browse, &QPushButton::clicked, this, &TExtractDialog::browse);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(browse);

    m_form = new QComboBox(this);
    m_form->setObjectName(QStringLiteral("ExtractFormBox"));
    for (const extraction::Form each : kForms) {
        // The enum value travels as the item's data and form() casts it back, so the order of
        // kForms can change freely. A form absent from kForms leaves the first item selected.
        m_form->addItem(QString::fromLatin1(extraction::FormTitle(each)), static_cast<int>(each));
        if (each == form)
            m_form->setCurrentIndex(m_form->count() - 1);
    }

    auto* fields = new QFormLayout;
    auto* folderLabel = new QLabel(QStringLiteral("&Folder:"), this);
    // The buddy is set by hand because the row's field is a layout, for which QFormLayout sets
    // none; without it Alt+F would not reach the edit.
    folderLabel->setBuddy(m_folder);
    fields->addRow(folderLabel, folderRow);
    fields->addRow(QStringLiteral("F&orm:"), m_form);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->setObjectName(QStringLiteral("ExtractButtons"));
    m_buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("E&xtract"));
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_folder, &QLineEdit::textChanged, this, &TExtractDialog::updateButtons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(fields);
    layout->addWidget(m_buttons);
    setMinimumWidth(460);
    // The initial text was set before textChanged was connected, so the button's first state has
    // to be worked out here.
    updateButtons();
}

QString TExtractDialog::folder() const { return m_folder->text().trimmed(); }

extraction::Form TExtractDialog::form() const { return static_cast<extraction::Form>(m_form->currentData().toInt()); }

void TExtractDialog::browse()
{
    const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Extract into"), folder());
    // Cancelling returns an empty string, which must not wipe the folder already entered.
    if (!chosen.isEmpty())
        m_folder->setText(chosen);
}

// folder() trims, so a field of spaces counts as empty and keeps the button disabled.
void TExtractDialog::updateButtons() { m_buttons->button(QDialogButtonBox::Ok)->setEnabled(!folder().isEmpty()); }

} // namespace Unit1
