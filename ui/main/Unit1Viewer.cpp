// The row actions of ListView1: a viewer of a row's record, opened by Enter, a double click or the
// context menu (or raised where one is open already), the selected rows copied as text, and taken
// out as files by Extract... or a drag (Unit1Extract.cpp).
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>

#include "CatalogueModel.h"
#include "CatalogueView.h"
#include "ContentReader.h"
#include "RecordContent.h"
#include "Unit1.h"
#include "Unit1Extract.h"
#include "Viewer.h"
#include "zxMedia.h"

namespace Unit1 {

namespace {

// A TZX block that is no tape block (a pause, a text, a group) has no bytes to show: its row
// offers no viewer rather than an error.
bool holdsBytes(const zxMedia::MediaState& media, int record)
{
    return record >= 0 && ContentReader::HoldsBytes(media, static_cast<std::size_t>(record));
}

// Which record of which image a viewer shows: the image as it was loaded (a file replaced or
// changed since is another image) and the record's index.
QString viewerOrigin(const zxMedia::MediaState& media, int record)
{
    const zxMedia::TFileInfo& file = media.FileInfo;
    return QString::fromLatin1(file.FileName.data(), static_cast<qsizetype>(file.FileName.size())) + QLatin1Char('\n') +
           QString::number(file.FileSize) + QLatin1Char('\n') + QString::number(file.LastWriteTime) +
           QLatin1Char('\n') + QString::number(record);
}

} // namespace

void TForm1::buildRowActions()
{
    m_viewRecordItem = new QAction(QStringLiteral("&View"), m_listView);
    m_viewRecordItem->setObjectName(QStringLiteral("ViewRecordItem1"));
    m_viewRecordItem->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    m_viewRecordItem->setShortcutContext(Qt::WidgetShortcut);
    connect(m_viewRecordItem, &QAction::triggered, this, &TForm1::ViewRecordItem1Click);
    m_listView->addAction(m_viewRecordItem);

    m_copyRowsItem = new QAction(QStringLiteral("&Copy"), m_listView);
    m_copyRowsItem->setObjectName(QStringLiteral("CopyRowsItem1"));
    m_copyRowsItem->setShortcut(QKeySequence::Copy);
    m_copyRowsItem->setShortcutContext(Qt::WidgetShortcut);
    connect(m_copyRowsItem, &QAction::triggered, this, &TForm1::CopyRowsItem1Click);
    m_listView->addAction(m_copyRowsItem);

    m_extraction = new TRowExtraction(this, m_listView, m_media);
    m_model->setDragFiles([this](const std::vector<std::size_t>& records, QMimeData& mime) {
        m_extraction->addDragFiles(records, mime);
    });

    connect(m_listView, &QAbstractItemView::doubleClicked, this, &TForm1::ListView1DblClick);
    connect(m_listView, &TCatalogueView::popupAsked, this, &TForm1::ListView1ContextPopup);
}

void TForm1::ViewRecordItem1Click() { OpenViewer(m_listView->rowToView()); }

void TForm1::ListView1DblClick(const QModelIndex& index) { OpenViewer(index); }

void TForm1::ListView1ContextPopup(const QPoint& position, bool fromKeys)
{
    // From the pointer, the row under it becomes the one to view: a row outside the selection
    // becomes the selection, one inside it leaves the selection as it is. From the keys the
    // selection stays and the menu shows at the highlighted row that "View" opens. Outside the
    // rows, and on a row with nothing to view, "View" is offered but disabled.
    QItemSelectionModel* selection = m_listView->selectionModel();
    QPoint at = position;
    QModelIndex index;
    if (fromKeys) {
        index = m_listView->rowToView();
        at = index.isValid() ? m_listView->visualRect(index).bottomLeft() : QPoint(0, 0);
    } else if (const QModelIndex under = m_listView->indexAt(position); under.isValid()) {
        selection->setCurrentIndex(under, selection->isRowSelected(under.row())
                                              ? QItemSelectionModel::SelectionFlags(QItemSelectionModel::NoUpdate)
                                              : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        index = under;
    }
    m_viewRecordItem->setEnabled(index.isValid() && imageShown() &&
                                 holdsBytes(m_media, m_model->data(index, CatalogueModel::CatalogueIndexRole).toInt()));
    m_copyRowsItem->setEnabled(selection->hasSelection());
    m_extraction->action()->setEnabled(imageShown() && selection->hasSelection());
    auto* menu = new QMenu(m_listView);
    menu->setObjectName(QStringLiteral("ListView1PopupMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(m_viewRecordItem);
    menu->addAction(m_copyRowsItem);
    menu->addAction(m_extraction->action());
    // Enabled again once the menu is gone, so that the keys work whatever the last menu offered.
    connect(menu, &QMenu::aboutToHide, this, [this] {
        m_viewRecordItem->setEnabled(true);
        m_copyRowsItem->setEnabled(true);
        m_extraction->action()->setEnabled(true);
    });
    menu->popup(m_listView->viewport()->mapToGlobal(at));
}

void TForm1::CopyRowsItem1Click()
{
    const QModelIndexList selected = m_listView->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    // The text alone: files for the clipboard would outlive their private folder.
    auto* mime = new QMimeData;
    mime->setText(m_model->rowsText(selected));
    QGuiApplication::clipboard()->setMimeData(mime);
}

void TForm1::OpenViewer(const QModelIndex& index)
{
    if (!index.isValid() || !imageShown())
        return;
    const int record = m_model->data(index, CatalogueModel::CatalogueIndexRole).toInt();
    if (!holdsBytes(m_media, record))
        return;
    const QString origin = viewerOrigin(m_media, record);
    for (Viewer::TViewerForm* open : findChildren<Viewer::TViewerForm*>(QString(), Qt::FindDirectChildrenOnly)) {
        // A closed viewer lingers hidden until it is deleted.
        if (open->origin() == origin && open->isVisible()) {
            if (open->isMinimized())
                open->showNormal();
            open->raise();
            open->activateWindow();
            return;
        }
    }
    content::RecordContent content;
    if (!content::ReadRecordContent(m_media, static_cast<std::size_t>(record), content))
        return;
    auto* viewer = new Viewer::TViewerForm(std::move(content), this);
    viewer->setOrigin(origin);
    viewer->show();
}

} // namespace Unit1
