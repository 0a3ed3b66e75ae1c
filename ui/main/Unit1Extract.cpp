/*
 * Writes the records behind the selected table rows out as host files, by two routes that share
 * OutputFolder, Plan and extraction::Run. The action asks for a folder and a form, then walks the
 * plan once to count files and find taken names, and again to write, gathering the reports into
 * one closing message. A drag writes silently into a temporary folder and then puts the files'
 * URLs into the drag data. Both routes read the media state through a reference, so it must
 * outlive this object.
 */
#include "Unit1Extract.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QProgressDialog>
#include <QTableView>
#include <QTemporaryDir>
#include <QUrl>

#include "CatalogueModel.h"
#include "ExtractDialog.h"
#include "HostText.h"
#include "Messages.h"
#include "ReplaceQuestion.h"
#include "SafeWriter.h"
#include "zxMedia.h"

namespace Unit1 {

namespace {

// The reports of a run, each after the record it is about, for the summary; a few are kept and
// the rest counted, so that a run of a million failures holds no more than those.
class SummaryReports : public veltrane::ReportSink {
public:
    static constexpr int Kept = 10;

    void report(const veltrane::Report& report) override
    {
        // With 14 reports, ten lines are kept and `more` ends at 4.
        if (lines.size() >= Kept) {
            ++more;
            return;
        }
        // The cause alone: the unit and number of the form would crowd the list.
        QString text = veltrane::fromHostText(report.text);
        // Only the text after the marker, eight characters with its space, is kept; a report
        // without the marker goes in whole.
        const qsizetype cause = text.indexOf(QStringLiteral("Causon: "));
        if (cause >= 0)
            text = text.mid(cause + 8);
        lines << (record.isEmpty() ? text : record + QStringLiteral(": ") + text);
    }

    // Set before an item and cleared after it, so a report raised between items gets no prefix.
    QString record; // the record being taken out
    QStringList lines;
    int more = 0;
};

QString counted(std::size_t count, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QString::fromLatin1(count == 1 ? one : many));
}

} // namespace

TRowExtraction::TRowExtraction(QWidget* window, QTableView* listView, const zxMedia::MediaState& media)
    : QObject(window), m_window(window), m_listView(listView), m_media(media)
{
    m_action = new QAction(QStringLiteral("E&xtract..."), listView);
    m_action->setObjectName(QStringLiteral("ExtractRowsItem1"));
    connect(m_action, &QAction::triggered, this, &TRowExtraction::ExtractRowsItem1Click);
}

// Dropping m_dragRoot deletes the temporary folder, so dragged files last no longer than this
// object.
TRowExtraction::~TRowExtraction() = default;

QString TRowExtraction::dragFolder() const { return m_dragRoot ? m_dragRoot->path() : QString(); }

// The record index comes from the row's data, not its position, which changes with sorting. Rows
// with a negative index are left out, so the result can be empty even when rows are selected.
std::vector<std::size_t> TRowExtraction::selectedRecords() const
{
    std::vector<std::size_t> records;
    const QModelIndexList rows = m_listView->selectionModel()->selectedRows();
    records.reserve(static_cast<std::size_t>(rows.size()));
    for (const QModelIndex& row : rows) {
        const int record = row.data(CatalogueModel::CatalogueIndexRole).toInt();
        if (record >= 0)
            records.push_back(static_cast<std::size_t>(record));
    }
    return records;
}

void TRowExtraction::ExtractRowsItem1Click()
{
    const std::vector<std::size_t> records = selectedRecords();
    if (records.empty() || extraction::RecordCount(m_media) == 0)
        return;
    // The media type picks the form until a dialog has been accepted; after that the last accepted
    // form is offered, whatever the medium.
    const extraction::Form form = m_formChosen ? m_form : extraction::DefaultForm(m_media.MediaInfo.MediaType);
    TExtractDialog dialog(m_window, counted(records.size(), "record", "records"),
                          m_folder.isEmpty() ? QDir::homePath() : m_folder, form);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_folder = dialog.folder();
    m_form = dialog.form();
    m_formChosen = true;
    extract(records, m_folder, m_form);
}

void TRowExtraction::extract(const std::vector<std::size_t>& records, const QString& folderPath, extraction::Form form)
{
    const QString shownFolder = QDir::toNativeSeparators(folderPath);
    extraction::OutputFolder folder;
    if (!folder.open(veltrane::toHostText(shownFolder), true))
        return; // reported
    folder.protect(extraction::IdentityOf(m_media.FileInfo.FileName));

    // What there is to write, and which of its names are taken already.
    std::size_t files = 0;
    QStringList taken;
    {
        // A dry pass that uses this plan up, so the writing pass builds another from the same
        // records and form. Rows without bytes are not counted here nor in `done`, which keeps the
        // progress maximum reachable.
        extraction::Plan plan(m_media, extraction::Selection::of(records), form);
        extraction::Item item;
        while (plan.next(item)) {
            if (item.kind == extraction::ItemKind::NoBytes)
                continue;
            ++files;
            if (folder.entry(item.name) != extraction::OutputFolder::Entry::None)
                taken << QString::fromStdString(item.name);
        }
    }
    extraction::RunOptions run;
    if (!taken.isEmpty()) {
        // The last argument is true when at least one file has a free name: 3 taken of 5 gives
        // true, 5 of 5 false. Cancel returns before Run, so no file has been written.
        switch (Viewer::askReplace(m_window, shownFolder, taken, taken.size() < static_cast<int>(files))) {
        case Viewer::ReplaceAnswer::Replace:
            run.replace = extraction::Replace::Always;
            break;
        case Viewer::ReplaceAnswer::Keep:
            run.replace = extraction::Replace::KeepExisting;
            break;
        case Viewer::ReplaceAnswer::Cancel:
            return;
        }
    }

    std::unique_ptr<QProgressDialog> progress;
    if (files > FewRecords) {
        progress =
            std::make_unique<QProgressDialog>(QStringLiteral("Extracting %1...").arg(counted(files, "file", "files")),
                                              QStringLiteral("Cancel"), 0, static_cast<int>(files), m_window);
        progress->setObjectName(QStringLiteral("ExtractProgress"));
        progress->setWindowTitle(QStringLiteral("Extract"));
        // Events are processed during the run; modality keeps the user from opening another image
        // in the owning window while m_media is being read.
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(0);
        progress->setAutoClose(false);
        progress->show();
    }
    // The bar moves a few hundred times at most, whatever the count, and the cancel button is
    // looked at as often.
    const std::size_t step = std::max<std::size_t>(1, files / 200);
    std::size_t done = 0;
    bool cancelled = false;
    SummaryReports reports;
    run.starting = [&](const extraction::Item& item) {
        reports.record = QString::fromStdString(extraction::RecordText(m_media, item.record));
    };
    run.finished = [&](const extraction::Item& item, extraction::Outcome) {
        reports.record.clear();
        if (item.kind == extraction::ItemKind::NoBytes || !progress)
            return true;
        // With 1000 files the step is 5, so Cancel takes effect at the next multiple of 5. With
        // 150 the division gives 0 and the step is raised to 1, as a remainder by 0 is undefined.
        // The second test brings the bar to its end when the count is no multiple of the step.
        if (++done % step == 0 || done == files) {
            progress->setValue(static_cast<int>(done));
            QCoreApplication::processEvents();
            cancelled = progress->wasCanceled();
        }
        return !cancelled;
    };
    extraction::FolderTarget target(folder);
    extraction::Tally tally;
    {
        veltrane::ScopedReportSink guard(reports);
        extraction::Plan plan(m_media, extraction::Selection::of(records), form);
        tally = extraction::Run(m_media, plan, target, run);
    }
    progress.reset();

    QStringList summary;
    // Both values go in with one arg call, so a folder name containing %1 is not taken for a
    // placeholder.
    summary << QStringLiteral("Extracted %1 into %2.").arg(counted(tally.written, "file", "files"), shownFolder);
    if (tally.kept > 0)
        summary << QStringLiteral("Kept %1 that %2 there.")
                       .arg(counted(tally.kept, "file", "files"),
                            tally.kept == 1 ? QStringLiteral("was") : QStringLiteral("were"));
    if (tally.noBytes > 0)
        summary << QStringLiteral("Skipped %1 without bytes to take out.").arg(counted(tally.noBytes, "row", "rows"));
    if (tally.failed > 0)
        summary << QStringLiteral("Failed: %1.").arg(counted(tally.failed, "file", "files"));
    if (cancelled)
        summary << QStringLiteral("Cancelled after %1 of %2.").arg(done).arg(files);
    if (!reports.lines.isEmpty()) {
        summary << QString();
        summary << reports.lines;
        if (reports.more > 0)
            summary << QStringLiteral("and %1 more.").arg(reports.more);
    }
    showMessage(m_window, tally.failed > 0 ? MessageKind::Warning : MessageKind::Information,
                summary.join(QLatin1Char('\r')));
}

// The files are written before the drag data names them. Above DragFileLimit records nothing is
// attached, rather than a shortened list. The form is the medium's default, not the one last
// chosen in the dialog.
void TRowExtraction::addDragFiles(const std::vector<std::size_t>& records, QMimeData& mime)
{
    if (records.empty() || records.size() > DragFileLimit || extraction::RecordCount(m_media) == 0)
        return;
    if (!m_dragRoot) {
        m_dragRoot = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("veltrane-drag-XXXXXX")));
        // Reset on failure, so the next drag tries again and dragFolder() stays empty.
        if (!m_dragRoot->isValid()) {
            m_dragRoot.reset();
            return;
        }
    }
    // A drop has been copied by the time the next drag starts.
    if (!m_lastDrag.isEmpty())
        QDir(m_lastDrag).removeRecursively();
    m_lastDrag = m_dragRoot->filePath(QString::number(++m_drags));

    veltrane::SilentReportSink quiet;
    // Installed before the folder is opened, so a failure there is silent too and the drag just
    // carries no files.
    veltrane::ScopedReportSink guard(quiet);
    extraction::OutputFolder folder;
    if (!folder.open(veltrane::toHostText(QDir::toNativeSeparators(m_lastDrag)), true))
        return;
    folder.protect(extraction::IdentityOf(m_media.FileInfo.FileName));
    extraction::FolderTarget target(folder);
    extraction::Plan plan(m_media, extraction::Selection::of(records),
                          extraction::DefaultForm(m_media.MediaInfo.MediaType));
    QList<QUrl> urls;
    extraction::RunOptions run;
    // Only files written in this run get a URL; other outcomes are passed over without stopping
    // the run.
    run.finished = [&](const extraction::Item& item, extraction::Outcome outcome) {
        if (outcome == extraction::Outcome::Written)
            urls << QUrl::fromLocalFile(QString::fromStdString(target.pathOf(item.name)));
        return true;
    };
    extraction::Run(m_media, plan, target, run);
    if (!urls.isEmpty())
        mime.setUrls(urls);
}

} // namespace Unit1
