#pragma once
// ListView1: a table of whole rows. The keys move the selection, not a cell apart from it: Home and
// End (with Ctrl or without) go to the first and last row, as a list of rows has no use for
// sideways moves. The context menu is asked for by a right click, the Menu key or Shift+F10;
// Enter, the menu and Ctrl+C act on the highlighted rows, which rowToView() names one of. A
// cell whose text its column cuts shows the whole text as its tooltip.
#include <QTableView>

namespace Unit1 {

class TCatalogueView : public QTableView {
    Q_OBJECT
public:
    explicit TCatalogueView(QWidget* parent = nullptr);

    // The highlighted row that acts for the selection: the current row where it is highlighted,
    // else the highlighted row nearest the top; an invalid index with nothing highlighted.
    QModelIndex rowToView() const;

signals:
    // The context menu is asked for: at a point of the rows' area (the viewport) by the pointer,
    // or from the keys, which give no point.
    void popupAsked(const QPoint& position, bool fromKeys);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    bool showCutText(const QHelpEvent& event);
};

} // namespace Unit1
