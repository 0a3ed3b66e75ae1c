/*
 * Cuts strips of bitmap into square pictures after turning one mask colour transparent. addMasked
 * masks the whole strip through maskedByColour, then stores each square as image, pixmap and faded
 * pixmap, at the same index in three vectors.
 */
#include "ImageList16.h"

#include <QPainter>

namespace Unit1 {

QImage maskedByColour(const QImage& bitmap, QRgb maskColour)
{
    QImage result = bitmap.convertToFormat(QImage::Format_ARGB32);
    // Alpha is left out on both sides, so mask 0xFFFF00FF gives key 0x00FF00FF and matches that
    // colour at any opacity.
    const QRgb key = maskColour & 0x00FFFFFFu;
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            if ((line[x] & 0x00FFFFFFu) == key)
                line[x] = 0;
        }
    }
    return result;
}

QImage transparentByBottomLeft(const QImage& bitmap)
{
    if (bitmap.isNull() || bitmap.width() == 0 || bitmap.height() == 0)
        return bitmap;
    return maskedByColour(bitmap, bitmap.pixel(0, bitmap.height() - 1));
}

int TImageList::addMasked(const QImage& bitmap, QRgb maskColour)
{
    if (bitmap.width() < Size || bitmap.height() < Size)
        throw ImageListError("Invalid image size");
    const QImage masked = maskedByColour(bitmap, maskColour);
    const int first = count();
    // A strip 40 wide gives pictures at x 0 and 16; 32 + 16 exceeds 40, so the last 8 columns are
    // dropped.
    for (int x = 0; x + Size <= masked.width(); x += Size) {
        const QImage picture = masked.copy(x, 0, Size, Size);
        QImage faded(Size, Size, QImage::Format_ARGB32);
        faded.fill(Qt::transparent);
        {
            QPainter painter(&faded);
            painter.setOpacity(0.45);
            painter.drawImage(0, 0, picture);
        }
        m_images.push_back(picture);
        m_pictures.push_back(QPixmap::fromImage(picture));
        m_ghosted.push_back(QPixmap::fromImage(faded));
    }
    return first;
}

} // namespace Unit1
