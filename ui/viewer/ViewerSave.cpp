// Save... in the viewer: the view shown as a UTF-8 text or a PNG, as the lister writes them, or
// the record's raw bytes, through the one writer of extracted files. A file that is there is
// replaced only after the question, and the image the record came from never is.
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTabWidget>

#include "Extract.h"
#include "Forms.h"
#include "HostText.h"
#include "ReplaceQuestion.h"
#include "SafeWriter.h"
#include "Viewer.h"

namespace Viewer {

namespace {

TViewerForm::SaveAnswerer& saveAnswerer()
{
    static TViewerForm::SaveAnswerer answerer;
    return answerer;
}

// The folder of the last save, kept while the program runs.
QString& lastFolder()
{
    static QString folder;
    return folder;
}

const QString kRawFilter = QStringLiteral("Raw bytes (*)");

bool isPicture(content::ContentView view)
{
    return view == content::ContentView::Picture || view == content::ContentView::FontSheet;
}

// Asks for the path and the filter: the test's answerer, or the dialog.
bool chooseFile(QWidget* parent, QString& path, const QStringList& filters, QString& filter)
{
    if (saveAnswerer())
        return saveAnswerer()(path, filters, filter);
    QFileDialog dialog(parent, QStringLiteral("Save"));
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The question is the program's own, asked after the choice, as Extract asks it.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filter);
    dialog.setDirectory(QFileInfo(path).absolutePath());
    dialog.selectFile(QFileInfo(path).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = dialog.selectedFiles().front();
    filter = dialog.selectedNameFilter();
    return true;
}

} // namespace

void TViewerForm::setSaveAnswerer(SaveAnswerer answerer) { saveAnswerer() = std::move(answerer); }

void TViewerForm::SaveViewItemClick()
{
    const int tab = m_tabs->currentIndex();
    if (tab < 0 || static_cast<std::size_t>(tab) >= m_record.Views.size())
        return;
    const content::ContentView view = m_record.Views[static_cast<std::size_t>(tab)];
    const QString viewFilter =
        isPicture(view) ? QStringLiteral("PNG picture (*.png)") : QStringLiteral("UTF-8 text (*.txt)");
    const QString base = QString::fromStdString(extraction::HostBaseName(m_record.Name, m_record.Index));
    if (lastFolder().isEmpty())
        lastFolder() = QDir::homePath();
    QString path =
        QDir(lastFolder()).filePath(base + (isPicture(view) ? QStringLiteral(".png") : QStringLiteral(".txt")));
    QString filter = viewFilter;
    if (!chooseFile(this, path, {viewFilter, kRawFilter}, filter) || path.isEmpty())
        return;
    const bool raw = filter == kRawFilter;

    extraction::Bytes bytes;
    if (raw) {
        const extraction::ByteSpan span = extraction::RecordRaw(m_record);
        bytes.assign(span.data, span.data + span.size);
    } else if (isPicture(view)) {
        std::string problem;
        if (!extraction::RecordPng(m_record, view, bytes, problem)) {
            extraction::ReportUnitError(extraction::msgNoPicture, problem, veltrane::DialogType::Error);
            return;
        }
    } else {
        const std::string text = extraction::RecordText(m_record, view);
        bytes.assign(text.begin(), text.end());
    }

    const QFileInfo file(path);
    lastFolder() = file.absolutePath();
    extraction::OutputFolder folder;
    if (!folder.open(veltrane::toHostText(QDir::toNativeSeparators(file.absolutePath()))))
        return;
    folder.protect(extraction::IdentityOf(m_record.ImagePath));
    const std::string name = extraction::HostNameToUtf8(veltrane::toHostText(file.fileName()));
    bool replace = false;
    if (folder.entry(name) != extraction::OutputFolder::Entry::None) {
        if (askReplace(this, QDir::toNativeSeparators(file.absolutePath()), {file.fileName()}, false) !=
            ReplaceAnswer::Replace)
            return;
        replace = true;
    }
    folder.write(name, bytes.data(), bytes.size(), replace);
}

} // namespace Viewer
