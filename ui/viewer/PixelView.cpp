/*
 * Paints one image over a plain surround. The paint handler takes its rectangle from pictureRect,
 * which takes its multiple from scale, so the geometry is worked out afresh from the present size
 * and a resize leaves nothing to update.
 */
#include "PixelView.h"

#include <algorithm>

#include <QPainter>

namespace Viewer {

namespace {

const QColor Surround(0x40, 0x40, 0x40);

} // namespace

TPixelView::TPixelView(QImage image, QWidget* parent) : QWidget(parent), m_image(std::move(image))
{
    setMinimumSize(m_image.size());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

int TPixelView::scale() const
{
    if (m_image.isNull())
        return 1;
    // Integer division rounds down: a 256x192 picture in a 600x400 widget gives min(2, 2) = 2. A
    // widget smaller than the picture would give 0, which the max lifts to 1.
    return std::max(1, std::min(width() / m_image.width(), height() / m_image.height()));
}

QRect TPixelView::pictureRect() const
{
    const QSize size = m_image.size() * scale();
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

QSize TPixelView::sizeHint() const { return m_image.size() * 2; }

QSize TPixelView::minimumSizeHint() const { return m_image.size(); }

void TPixelView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Surround);
    // Without smoothing, a whole multiple repeats each pixel in a square of its own colour.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(pictureRect(), m_image);
}

} // namespace Viewer
