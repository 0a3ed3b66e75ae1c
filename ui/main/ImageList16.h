#pragma once
// The main window's list of 16 x 16 pictures: row glyphs and the sort arrows.
#include <stdexcept>
#include <vector>

#include <QColor>
#include <QImage>
#include <QPixmap>

namespace Unit1 {

// A bitmap the list cannot take (smaller than one 16 x 16 picture).
class ImageListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TImageList {
public:
    static constexpr int Size = 16;

    // Cuts the bitmap into 16 x 16 pictures from the left, as many as its width holds, and
    // adds each with every pixel of the mask colour transparent. Returns the index of the
    // first picture added. Throws ImageListError for a bitmap smaller than 16 x 16.
    int addMasked(const QImage& bitmap, QRgb maskColour);

    int count() const { return static_cast<int>(m_pictures.size()); }
    bool isEmpty() const { return m_pictures.empty(); }
    // The picture as drawn, and the same picture faded for ghosted (erased) rows.
    const QPixmap& pixmap(int index) const { return m_pictures.at(index); }
    const QPixmap& ghostedPixmap(int index) const { return m_ghosted.at(index); }
    QImage image(int index) const { return m_images.at(index); }
    bool contains(int index) const { return index >= 0 && index < count(); }

private:
    std::vector<QImage> m_images;
    std::vector<QPixmap> m_pictures;
    std::vector<QPixmap> m_ghosted;
};

// A copy of the bitmap in which every pixel of the given colour is transparent.
QImage maskedByColour(const QImage& bitmap, QRgb maskColour);
// Transparent where a pixel matches the bottom-left one: the rule for button glyphs and lamps.
QImage transparentByBottomLeft(const QImage& bitmap);

} // namespace Unit1
