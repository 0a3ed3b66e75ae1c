// The catalogue table of the main window: its columns and rows, the view option, sorting, and the
// status bar texts and lamps that follow them.
#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>

#include "CatalogueModel.h"
#include "CatalogueRows.h"
#include "CatalogueView.h"
#include "Messages.h"
#include "Unit1.h"
#include "zxMedia.h"

namespace Unit1 {

namespace {

const char* const LampsText = "The red light on the right of the Veltrane status line is on when veltrane is busy.\r"
                              "The green light is on when Veltrane is not busy.";

} // namespace

bool TForm1::imageShown() const { return m_model->columnCount() == catalogue::ColumnCount; }

void TForm1::SetupColumns()
{
    const std::uint8_t kind = m_media.MediaInfo.MediaType;
    m_model->setupColumns(kind);
    const std::size_t first = kind == zxMedia::mtDisk ? DiskColumnsFirst : TapeColumnsFirst;
    QHeaderView* header = m_listView->horizontalHeader();
    for (int i = 0; i < catalogue::ColumnCount; ++i)
        header->resizeSection(i, m_view.ColumnWidths[first + static_cast<std::size_t>(i)]);
    header->show();
}

void TForm1::FillCatalogue()
{
    std::vector<catalogue::CatalogueRow> rows = catalogue::FillRows(m_media, m_view.ShowErased != 0);
    if (!catalogue::isSet(m_view.SortType, catalogue::sfOriginalOrder))
        catalogue::SortRows(m_media, m_view.SortType, rows);
    m_suppressSelectionSummary = true;
    m_model->setRows(std::move(rows));
    // No current cell either: a table that gains the focus would otherwise make its first cell
    // current and frame it, while nothing is selected. The keyboard still finds the rows.
    m_listView->setCurrentIndex(QModelIndex());
    m_suppressSelectionSummary = false;
}

void TForm1::RefillCatalogue()
{
    // The rows go and come back whole: the selection is lost, and both summaries follow.
    m_suppressSelectionSummary = true;
    m_model->clearRows();
    m_suppressSelectionSummary = false;
    ShowCatalogueSummary();
    FillCatalogue();
    ShowSelectionSummary();
}

void TForm1::UpdateViewOptionCheck()
{
    const bool disk = m_media.MediaInfo.MediaType == zxMedia::mtDisk;
    m_varOptionsItem->setChecked((disk ? m_view.ShowErased : m_view.ShowTapeHeaderSizes) != 0);
}

void TForm1::VarOptionsSubMenuItem1Click()
{
    // After a failed open the records may be partly read and nothing is shown: leave them.
    if (!imageShown())
        return;
    m_varOptionsItem->setChecked(!m_varOptionsItem->isChecked());
    const std::uint8_t checked = m_varOptionsItem->isChecked() ? 1 : 0;
    if (m_media.MediaInfo.MediaType == zxMedia::mtTape)
        m_view.ShowTapeHeaderSizes = checked;
    else
        m_view.ShowErased = checked;
    RefillCatalogue();
}

// ---- Sorting ------------------------------------------------------------------------------

void TForm1::SelectSortKey(std::uint16_t key)
{
    if (!imageShown())
        return;
    m_view.SortType = catalogue::SelectSortKey(m_view.SortType, key);
    m_model->sortRows(m_view.SortType);
    UpdateSortMenu();
    UpdateSortArrow();
}

void TForm1::SortbyOriginalOrder1Click()
{
    if (!imageShown() || catalogue::isSet(m_view.SortType, catalogue::sfOriginalOrder))
        return;
    m_view.SortType = catalogue::sfOriginalOrder;
    RefillCatalogue();
    UpdateSortArrow();
    UpdateSortMenu();
}

void TForm1::UpdateSortArrow()
{
    m_model->setSortArrow(catalogue::SortArrowColumn(m_view.SortType), catalogue::SortArrowImage(m_view.SortType));
}

// ---- The status bar -----------------------------------------------------------------------

void TForm1::ShowCatalogueSummary()
{
    m_statusBar->setPanelText(1, QString::fromStdString(catalogue::CatalogueSummary(m_media)));
}

void TForm1::ShowSelectionSummary()
{
    if (!imageShown())
        return;
    ++m_selectionSummaryCount;
    const auto& all = m_model->rows();
    // Walk the selection's ranges once; rows in display order from the top.
    std::vector<char> marked(all.size(), 0);
    std::size_t count = 0;
    for (const QItemSelectionRange& range : m_listView->selectionModel()->selection()) {
        for (int r = range.top(); r <= range.bottom(); ++r) {
            if (r >= 0 && static_cast<std::size_t>(r) < all.size() && !marked[static_cast<std::size_t>(r)]) {
                marked[static_cast<std::size_t>(r)] = 1;
                ++count;
            }
        }
    }
    std::vector<catalogue::CatalogueRow> selected;
    selected.reserve(count);
    for (std::size_t r = 0; r < all.size() && selected.size() < count; ++r) {
        if (marked[r])
            selected.push_back(all[r]);
    }
    m_statusBar->setPanelText(
        0, QString::fromStdString(catalogue::SelectionSummary(m_media, selected, m_view.ShowTapeHeaderSizes != 0)));
}

void TForm1::SetBusyLamp(LampState state) { m_statusBar->setLampState(state); }

void TForm1::StatusBar1Click(int x)
{
    const int p0 = m_statusBar->panelWidth(0);
    const int p1 = m_statusBar->panelWidth(1);
    const int p2 = m_statusBar->panelWidth(2);
    if (!m_statusBar->panelText(1).isEmpty() && p0 + 6 < x && x < p0 + 6 + p1 - 3) {
        showPropertiesDialog();
        return;
    }
    if (p0 + p1 + 6 < x && x < p0 + p1 + 6 + p2 - 3)
        showMessage(this, MessageKind::Information, QString::fromLatin1(LampsText));
}

} // namespace Unit1
