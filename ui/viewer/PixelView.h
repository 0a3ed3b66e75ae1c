#pragma once
// A picture drawn at the largest whole multiple of its size that fits, pixel for pixel: every
// Spectrum pixel stays a sharp square, never a blend of its neighbours.
#include <QImage>
#include <QWidget>

namespace Viewer {

class TPixelView : public QWidget {
    Q_OBJECT
public:
    explicit TPixelView(QImage image, QWidget* parent = nullptr);

    const QImage& image() const { return m_image; }
    // The multiple drawn at the widget's present size: 1 at the least.
    int scale() const;
    // Where the picture is drawn: centred in the widget.
    QRect pictureRect() const;

    QSize sizeHint() const override;        // twice the picture
    QSize minimumSizeHint() const override; // the picture itself

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
};

} // namespace Viewer
