#pragma once
// ListView1's model: the rows of the rows library in display order, their cells looked up
// on demand, and the sort arrow on the header of the sorted column.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include <QAbstractTableModel>
#include <QColor>

#include "CatalogueRows.h"

namespace zxMedia {
struct MediaState;
}

namespace Unit1 {

class TImageList;

class CatalogueModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The catalogue index of the row's record, under Qt::UserRole.
    static constexpr int CatalogueIndexRole = Qt::UserRole;

    CatalogueModel(const zxMedia::MediaState& media, const TImageList& images, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    // The rows as text, and as files where the drag's file maker makes them.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    // One line per row, its cells separated by tabs: what Copy puts on the clipboard.
    QString rowsText(const QModelIndexList& indexes) const;
    // Adds files to a drag of the rows of these catalogue indices; the text goes without it.
    using DragFiles = std::function<void(const std::vector<std::size_t>& records, QMimeData& mime)>;
    void setDragFiles(DragFiles dragFiles) { m_dragFiles = std::move(dragFiles); }
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;

    // The six columns of a medium kind; the table has none before.
    void setupColumns(std::uint8_t mediaType);
    // Removes every row and every column.
    void clearColumns();
    // Replaces all rows at once (one removal, one insertion).
    void setRows(std::vector<catalogue::CatalogueRow> rows);
    void clearRows();
    // Re-sorts the rows shown with the sort word; selected rows stay selected.
    void sortRows(std::uint16_t sortType);
    // Column whose header shows the picture (-1: none), and the picture's ImageList16 index.
    void setSortArrow(int column, int image);

    const std::vector<catalogue::CatalogueRow>& rows() const { return m_rows; }
    void setGhostColour(const QColor& colour) { m_ghost = colour; }

private:
    const zxMedia::MediaState& m_media;
    const TImageList& m_images;
    int m_columnCount = 0;
    std::array<QString, catalogue::ColumnCount> m_captions;
    std::vector<catalogue::CatalogueRow> m_rows;
    int m_arrowColumn = -1;
    int m_arrowImage = -1;
    QColor m_ghost{Qt::gray};
    DragFiles m_dragFiles;
};

} // namespace Unit1
