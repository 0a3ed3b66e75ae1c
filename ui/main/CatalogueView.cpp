#include "CatalogueView.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QToolTip>

namespace Unit1 {

TCatalogueView::TCatalogueView(QWidget* parent) : QTableView(parent) { setContextMenuPolicy(Qt::DefaultContextMenu); }

QModelIndex TCatalogueView::rowToView() const
{
    const QItemSelectionModel* selection = selectionModel();
    if (!selection || !selection->hasSelection())
        return {};
    const QModelIndex current = currentIndex();
    if (current.isValid() && selection->isRowSelected(current.row()))
        return current;
    // The ranges of a selection come in the order they were made, not by row.
    int top = -1;
    for (const QItemSelectionRange& range : selection->selection()) {
        if (top < 0 || range.top() < top)
            top = range.top();
    }
    return model()->index(top, 0);
}

void TCatalogueView::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier) {
        emit popupAsked(QPoint(), true);
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Home || event->key() == Qt::Key_End) && (modifiers & Qt::ControlModifier)) {
        // With Ctrl the table would move the current row alone and leave the selection behind.
        QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ControlModifier, event->text(),
                        event->isAutoRepeat(), static_cast<quint16>(event->count()));
        QTableView::keyPressEvent(&plain);
        event->setAccepted(plain.isAccepted());
        return;
    }
    QTableView::keyPressEvent(event);
}

QModelIndex TCatalogueView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // Home and End go to the first and last row, in the current column, where the table would go
    // to the row's ends (and with Ctrl to the corner cells). No row is hidden or moved here.
    if (action != MoveHome && action != MoveEnd)
        return QTableView::moveCursor(action, modifiers);
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    if (rows == 0)
        return {};
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    return model()->index(action == MoveHome ? 0 : rows - 1, column, rootIndex());
}

void TCatalogueView::contextMenuEvent(QContextMenuEvent* event)
{
    // A menu asked for by the pointer comes through the viewport, in its coordinates.
    emit popupAsked(event->pos(), event->reason() == QContextMenuEvent::Keyboard);
    event->accept();
}

bool TCatalogueView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && showCutText(*static_cast<QHelpEvent*>(event)))
        return true;
    return QTableView::viewportEvent(event);
}

bool TCatalogueView::showCutText(const QHelpEvent& event)
{
    const QModelIndex index = indexAt(event.pos());
    if (!index.isValid() || index.data(Qt::ToolTipRole).isValid())
        return false;
    const QString text = index.data(Qt::DisplayRole).toString();
    const QRect cell = visualRect(index);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = cell;
    // What the cell would need to show whole: its picture, its text and the style's margins.
    if (text.isEmpty() || itemDelegateForIndex(index)->sizeHint(option, index).width() <= cell.width()) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event.globalPos(), text, viewport(), cell);
    return true;
}

} // namespace Unit1
