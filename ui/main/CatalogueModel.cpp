/*
 * Serves a table of catalogue rows to Qt views by keeping only the row records in m_rows and
 * asking catalogue::CellText for a cell's text when it is needed, for display, copying and
 * dragging alike. setupColumns discards the rows of an earlier column set, so it comes before
 * setRows, and sortRows then reorders those rows in place. Changes to the number of rows or
 * columns are made between Qt's begin and end calls, because views and persistent indexes follow
 * these. The sort arrow is separate state that headerData reads and clearColumns drops along with
 * the columns.
 */
#include "CatalogueModel.h"

#include <algorithm>

#include <QMimeData>

#include "Cp1252Text.h"
#include "ImageList16.h"
#include "zxMedia.h"

namespace Unit1 {

// Only references to the media state and the image list are kept, so both must outlive the model.
CatalogueModel::CatalogueModel(const zxMedia::MediaState& media, const TImageList& images, QObject* parent)
    : QAbstractTableModel(parent), m_media(media), m_images(images)
{
}

int CatalogueModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CatalogueModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_columnCount; }

QVariant CatalogueModel::data(const QModelIndex& index, int role) const
{
    // Past this check the row and column lie within the current table, so m_rows can be indexed
    // without a further test; an index with a parent is refused too, as the table is flat.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const catalogue::CatalogueRow& row = m_rows[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return veltrane::fromCp1252(catalogue::CellText(m_media, row, index.column()));
    case Qt::DecorationRole:
        if (index.column() == 0 && m_images.contains(row.image))
            return row.cut ? m_images.ghostedPixmap(row.image) : m_images.pixmap(row.image);
        return {};
    case Qt::ForegroundRole:
        if (row.cut)
            return m_ghost;
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(
            (catalogue::ColumnRightAligned(index.column()) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    case CatalogueIndexRole:
        return row.index;
    default:
        return {};
    }
}

QVariant CatalogueModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
        return m_captions[static_cast<std::size_t>(section)];
    case Qt::DecorationRole:
        // Without an arrow m_arrowColumn is -1, which cannot match here because negative sections
        // have already gone to the base class.
        if (section == m_arrowColumn && m_images.contains(m_arrowImage))
            return m_images.pixmap(m_arrowImage);
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(
            (catalogue::ColumnRightAligned(section) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    default:
        return {};
    }
}

Qt::ItemFlags CatalogueModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

QStringList CatalogueModel::mimeTypes() const
{
    return {QStringLiteral("text/plain"), QStringLiteral("text/uri-list")};
}

namespace {

// The rows of the indexes, each once, top to bottom.
std::vector<int> rowsOf(const QModelIndexList& indexes)
{
    // A selection of whole rows holds one index per column, in no promised order. With six
    // columns, rows 4 and 2 arrive as twelve indexes and leave as {2, 4}. Sorting must come before
    // unique, which removes only adjacent duplicates.
    std::vector<int> rows;
    for (const QModelIndex& index : indexes) {
        if (index.isValid())
            rows.push_back(index.row());
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

} // namespace

QString CatalogueModel::rowsText(const QModelIndexList& indexes) const
{
    QStringList lines;
    for (const int r : rowsOf(indexes)) {
        QStringList cells;
        for (int c = 0; c < m_columnCount; ++c)
            cells << veltrane::fromCp1252(catalogue::CellText(m_media, m_rows[static_cast<std::size_t>(r)], c));
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

QMimeData* CatalogueModel::mimeData(const QModelIndexList& indexes) const
{
    auto* mime = new QMimeData;
    mime->setText(rowsText(indexes));
    if (m_dragFiles) {
        std::vector<std::size_t> records;
        for (const int r : rowsOf(indexes)) {
            const std::int32_t index = m_rows[static_cast<std::size_t>(r)].index;
            // A row with a negative index has no record to hand to the file maker, so it is left
            // out of the files although its text is still in the drag.
            if (index >= 0)
                records.push_back(static_cast<std::size_t>(index));
        }
        m_dragFiles(records, *mime);
    }
    return mime;
}

// Copy is the one action offered, so a drop target is not invited to move rows out of the
// catalogue.
Qt::DropActions CatalogueModel::supportedDragActions() const { return Qt::CopyAction; }

Qt::DropActions CatalogueModel::supportedDropActions() const { return Qt::IgnoreAction; }

void CatalogueModel::setupColumns(std::uint8_t mediaType)
{
    if (m_columnCount > 0)
        clearColumns();
    const auto captions = catalogue::ColumnCaptions(mediaType);
    beginInsertColumns(QModelIndex(), 0, catalogue::ColumnCount - 1);
    // The captions are written before endInsertColumns, since views may ask for the new headers as
    // soon as that call announces them.
    for (std::size_t i = 0; i < captions.size(); ++i)
        m_captions[i] = QString::fromLatin1(captions[i]);
    m_columnCount = catalogue::ColumnCount;
    endInsertColumns();
}

void CatalogueModel::clearColumns()
{
    clearRows();
    if (m_columnCount == 0)
        return;
    beginRemoveColumns(QModelIndex(), 0, m_columnCount - 1);
    m_columnCount = 0;
    m_arrowColumn = -1;
    m_arrowImage = -1;
    endRemoveColumns();
}

void CatalogueModel::clearRows()
{
    if (m_rows.empty())
        return;
    beginRemoveRows(QModelIndex(), 0, static_cast<int>(m_rows.size()) - 1);
    m_rows.clear();
    m_rows.shrink_to_fit();
    endRemoveRows();
}

void CatalogueModel::setRows(std::vector<catalogue::CatalogueRow> rows)
{
    clearRows();
    // An empty list must stop here: the last row would be -1, which is no valid range for
    // beginInsertRows. The table is then already empty.
    if (rows.empty())
        return;
    beginInsertRows(QModelIndex(), 0, static_cast<int>(rows.size()) - 1);
    m_rows = std::move(rows);
    endInsertRows();
}

void CatalogueModel::sortRows(std::uint16_t sortType)
{
    if (m_rows.empty())
        return;
    // This signal must come before the persistent indexes are read, because a selection model may
    // create its own in answer to it. The list taken next then includes the selected rows.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList persistent = persistentIndexList();
    std::vector<catalogue::CatalogueRow> before;
    // The sort works in place, while persistent indexes still hold old row numbers, so the old
    // order is needed to find their records. The copy is skipped when nothing has to be moved.
    if (!persistent.isEmpty())
        before = m_rows;
    catalogue::SortRows(m_media, sortType, m_rows);

    if (!persistent.isEmpty()) {
        // Rows are told apart by their catalogue index: each record has at most one row.
        std::int32_t highest = -1;
        for (const auto& row : m_rows)
            highest = std::max(highest, row.index);
        // Maps a record to its new row. If rows 0, 1, 2 held records 7, 3, 5 and now hold 3, 5, 7,
        // the table has eight entries with newPosition[7] = 2, so an index on row 0 moves to row
        // 2. Entries without a row stay -1.
        std::vector<int> newPosition(static_cast<std::size_t>(highest + 1), -1);
        bool unique = true;
        for (std::size_t pos = 0; pos < m_rows.size() && unique; ++pos) {
            const std::int32_t record = m_rows[pos].index;
            if (record < 0 || newPosition[static_cast<std::size_t>(record)] != -1)
                unique = false;
            else
                newPosition[static_cast<std::size_t>(record)] = static_cast<int>(pos);
        }
        QModelIndexList moved;
        moved.reserve(persistent.size());
        for (const QModelIndex& index : persistent) {
            const std::int32_t record = before[static_cast<std::size_t>(index.row())].index;
            // A negative or repeated record makes the mapping ambiguous, so all persistent indexes
            // become invalid rather than point at a wrong row.
            if (unique)
                moved << createIndex(newPosition[static_cast<std::size_t>(record)], index.column());
            else
                moved << QModelIndex();
        }
        changePersistentIndexList(persistent, moved);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void CatalogueModel::setSortArrow(int column, int image)
{
    // The old column is kept because two headers change: moving the arrow from column 2 to 4 must
    // redraw both. With no columns yet, the arrow is just stored for when they appear.
    const int previous = m_arrowColumn;
    m_arrowColumn = column;
    m_arrowImage = image;
    if (m_columnCount == 0)
        return;
    if (previous >= 0 && previous < m_columnCount)
        emit headerDataChanged(Qt::Horizontal, previous, previous);
    if (column >= 0 && column < m_columnCount)
        emit headerDataChanged(Qt::Horizontal, column, column);
}

} // namespace Unit1
