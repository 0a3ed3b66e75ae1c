#include "FrameStyle.h"

#include <QApplication>
#include <QStyleOption>

namespace Unit1 {

TFrameStyle::TFrameStyle() : QProxyStyle(QApplication::style()->name()) {}

void TFrameStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const
{
    if (element == CE_MenuItem) {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (item && item->checkType == QStyleOptionMenuItem::NonExclusive && !item->checked) {
            // The column stays reserved (menuHasCheckableItems), so the captions stay in line.
            QStyleOptionMenuItem plain(*item);
            plain.checkType = QStyleOptionMenuItem::NotCheckable;
            QProxyStyle::drawControl(element, &plain, painter, widget);
            return;
        }
    } else if (element == CE_HeaderLabel) {
        const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
        if (header && !header->icon.isNull()) {
            // The base style puts the picture at the left and the caption in what is left, but a
            // caption wider than that runs back over the picture when it is right-aligned.
            QStyleOptionHeader fitted(*header);
            const int room = header->rect.width() - proxy()->pixelMetric(PM_SmallIconSize, option, widget) -
                             proxy()->pixelMetric(PM_HeaderMargin, option, widget);
            fitted.text = header->fontMetrics.elidedText(header->text, Qt::ElideRight, qMax(room, 0));
            QProxyStyle::drawControl(element, &fitted, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

} // namespace Unit1
