/*
 * Paints a status bar of two text panels and a pair of lamps by hand. The setters and the resize
 * handler store what changed and ask for a repaint, and paintEvent draws from the stored texts,
 * widths and lamp state. A new text waits for the event loop, while a new lamp state is painted at
 * once if the bar is visible.
 */
#include "StatusBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <qdrawutil.h>

namespace Unit1 {

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("StatusBar1"));
    setSizeGripEnabled(false);
    setFixedHeight(BarHeight);
    layoutPanels();
}

void TStatusBar::setPanelText(int panel, const QString& text)
{
    // at() throws for a panel outside 0 to 2; -1 turns into a huge index and is caught too.
    auto& slot = m_text.at(static_cast<std::size_t>(panel));
    if (slot == text)
        return;
    slot = text;
    update();
}

std::array<int, 2> TStatusBar::lampPictures(LampState state)
{
    // {right, left}: red and grey while busy, grey and green when idle.
    return state == LampState::Busy ? std::array<int, 2>{1, 0} : std::array<int, 2>{0, 2};
}

void TStatusBar::setLampState(LampState state)
{
    m_lampState = state;
    // Opening a large image keeps the event loop away; draw the lamps now, not later.
    if (isVisible())
        repaint();
}

void TStatusBar::layoutPanels()
{
    m_width[2] = LampPanelWidth;
    // A bar 657 wide gives (657 - 57) / 2 = 300 for each text panel. Below 57 the result can turn
    // negative, so paintEvent clamps the frame width.
    m_width[0] = (width() - m_width[2]) / 2;
    m_width[1] = m_width[0];
}

void TStatusBar::resizeEvent(QResizeEvent* event)
{
    QStatusBar::resizeEvent(event);
    layoutPanels();
    update();
}

void TStatusBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    int left = 0;
    for (int panel = 0; panel < 2; ++panel) {
        const int w = m_width[static_cast<std::size_t>(panel)];
        // Two pixels are left free on the right, as a gap before the next panel.
        const QRect frame(left, 2, std::max(0, w - 2), height() - 2);
        qDrawShadePanel(&painter, frame, palette(), true, 1);
        const QRect textArea = frame.adjusted(4, 0, -3, 0);
        const QString shown =
            fontMetrics().elidedText(m_text[static_cast<std::size_t>(panel)], Qt::ElideRight, textArea.width());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter, shown);
        left += w;
    }
    // m_lamps points to the caller's array, which has to stay alive as long as it is set here.
    if (m_lamps) {
        const auto pictures = lampPictures(m_lampState);
        const QPixmap& right = (*m_lamps)[static_cast<std::size_t>(pictures[0])];
        const QPixmap& leftLamp = (*m_lamps)[static_cast<std::size_t>(pictures[1])];
        if (!right.isNull())
            painter.drawPixmap(width() - RightLampX, LampY, right);
        if (!leftLamp.isNull())
            painter.drawPixmap(width() - LeftLampX, LampY, leftLamp);
    }
}

void TStatusBar::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the bar does not count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clickedAt(event->position().toPoint().x());
    QStatusBar::mouseReleaseEvent(event);
}

} // namespace Unit1
