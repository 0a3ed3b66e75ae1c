// The package the build makes: every picture the window asks for is there and keeps its rules,
// and a contact sheet of all of them lands in the build folder for a look by eye.
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSet>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "GuiPicturePaths.h"
#include "PAK_format.h"
#include "PAK_pictures.h"
#include "ReportUnitError.h"

namespace {

using packagetest::GuiPicture;
using packagetest::PictureRole;

// An unset variable becomes an empty string, which SetUp takes as the sign to skip; building a
// std::string from the null pointer itself would be undefined.
std::string binaryDir()
{
    const char* dir = std::getenv("VELTRANE_BINARY_DIR");
    return dir ? dir : "";
}

std::string builtPackage() { return binaryDir() + "/bin/newpak1.pak"; }

// The comparison takes in the alpha byte, so the colour should come from pixel() on the same
// image, as keyColour's does.
int countPixels(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

// Alpha is forced to opaque, so pixels that differ only in alpha count as one colour and the
// results can be looked up in isWindows16Colour's palette.
QSet<QRgb> coloursOf(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y) | 0xFF000000u);
    return colours;
}

// Every palette entry has alpha 0xFF, so a colour with any other alpha is never found; coloursOf
// delivers them in the form needed here.
bool isWindows16Colour(QRgb colour)
{
    static const QSet<QRgb> palette{0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080,
                                    0xFF008080, 0xFFC0C0C0, 0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00,
                                    0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};
    return palette.contains(colour);
}

// The colour the window masks out: top-left for the image list, bottom-left for buttons and lamps.
QRgb keyColour(const QImage& image, PictureRole role)
{
    return role == PictureRole::ListGlyph ? image.pixel(0, 0) : image.pixel(0, image.height() - 1);
}

// The copy is made ARGB32 first because a palette image has its pixels set by index and an RGB one
// has no alpha to clear. The key is compared with the untouched source image.
QImage masked(const QImage& image, QRgb key)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            if (image.pixel(x, y) == key)
                out.setPixel(x, y, 0);
    return out;
}

// Both the skip and a failed open in SetUp keep the test body from running, so the tests can take
// an open reader for granted.
class PackageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (binaryDir().empty())
            GTEST_SKIP() << "VELTRANE_BINARY_DIR is not set";
        ASSERT_TRUE(m_reader.PakOpen(builtPackage())) << builtPackage();
    }

    PAK_format::PackageReader m_reader;
    veltrane::CapturingReportSink m_sink;
    // Declared after m_sink, the guard is destroyed before the sink it refers to. It is already in
    // place when SetUp opens the package, so reports from opening are captured too.
    veltrane::ScopedReportSink m_guard{m_sink};
};

class BuiltPackageAtDepth : public PackageFixture, public ::testing::WithParamInterface<int> {};

TEST_P(BuiltPackageAtDepth, everyPictureLoadsWithItsSizeAndTransparency)
{
    const auto pictures = packagetest::guiPicturePaths(GetParam());
    // 9 file glyphs, 2 sort arrows, 3 buttons, 3 lamps and 6 icons make 23; without this check a
    // short list would pass the loop unnoticed.
    ASSERT_EQ(pictures.size(), 23u);
    for (const GuiPicture& picture : pictures) {
        SCOPED_TRACE(picture.path);
        if (picture.role == PictureRole::FormatIcon) {
            QIcon icon;
            ASSERT_TRUE(PAK_format::LoadPackageIcon(m_reader, picture.path, icon));
            // The sizes are asked for directly because pixmap() can scale a larger image down,
            // which would hide a missing 16 x 16 one.
            const auto sizes = icon.availableSizes();
            EXPECT_TRUE(sizes.contains(QSize(32, 32)));
            EXPECT_TRUE(sizes.contains(QSize(16, 16)));
            // The masked corners are see-through, the middle is not.
            const QImage big = icon.pixmap(QSize(32, 32)).toImage();
            EXPECT_EQ(qAlpha(big.pixel(0, 0)), 0);
            EXPECT_EQ(qAlpha(big.pixel(16, 12)), 255);
            // Icons carry their own transparency, so the key colour and palette checks below do
            // not apply to them.
            continue;
        }
        QImage image;
        ASSERT_TRUE(PAK_format::LoadPackageBitmap(m_reader, picture.path, image));
        ASSERT_FALSE(image.isNull());
        const QRgb key = keyColour(image, picture.role);
        const int keyed = countPixels(image, key);
        const int total = image.width() * image.height();
        EXPECT_GT(keyed, 0);
        // For a 16 x 16 glyph the bound is 256 * 9 / 10 = 230 in whole numbers, so at most 229
        // pixels may have the key colour.
        EXPECT_LT(keyed, total * 9 / 10) << "hardly anything left after masking";
        switch (picture.role) {
        case PictureRole::ListGlyph:
            EXPECT_EQ(image.size(), QSize(16, 16));
            break;
        case PictureRole::ButtonGlyph:
            // A 56 x 56 speed button with its caption below leaves about 48 x 36 for the glyph.
            EXPECT_LE(image.width(), 48);
            EXPECT_LE(image.height(), 36);
            break;
        case PictureRole::Lamp:
            EXPECT_EQ(image.width(), image.height());
            EXPECT_GE(image.width(), 8);
            EXPECT_LE(image.width(), 16);
            // Round: all four corners are masked out.
            EXPECT_EQ(image.pixel(0, 0), key);
            EXPECT_EQ(image.pixel(image.width() - 1, 0), key);
            EXPECT_EQ(image.pixel(image.width() - 1, image.height() - 1), key);
            break;
        case PictureRole::FormatIcon:
            break;
        }
        const QSet<QRgb> colours = coloursOf(image);
        // The folder in the path decides the limit, not the depth under test: the file glyphs come
        // from c16 even at depth 32. The closing slash keeps "/c16M/" from matching, and pictures
        // from there have no colour limit.
        if (picture.path.find("/c16/") != std::string::npos) {
            for (QRgb colour : colours)
                EXPECT_TRUE(isWindows16Colour(colour)) << std::hex << colour;
        } else if (picture.path.find("/c256/") != std::string::npos) {
            EXPECT_LE(colours.size(), 256);
        }
    }
    EXPECT_TRUE(m_sink.reports.empty());
}

// Depth 8 gets a list of its own, while 16, 24 and 32 give the same paths.
INSTANTIATE_TEST_SUITE_P(ColourDepths, BuiltPackageAtDepth, ::testing::Values(8, 16, 24, 32),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return "depth" + std::to_string(param.param);
                         });

// The 29 pictures of the four formats, and the icons of the two formats read beyond them.
TEST_F(PackageFixture, holdsTheThirtyOnePicturesEachOnce)
{
    const auto all = packagetest::allPackagePictures();
    // The 23 pictures for depth 8 are joined by 8 that only the other depths use: 2 sort arrows, 3
    // buttons and 3 lamps.
    ASSERT_EQ(all.size(), 31u);
    const auto& header = m_reader.PakHeader();
    // An entry takes 64 bytes, so the directory is 1984 bytes long. With room for exactly 31
    // entries and 31 different names found in the loop, no entry can be a duplicate or a stray.
    EXPECT_EQ(header.DirectoryLength, 31 * 64);
    for (const GuiPicture& picture : all) {
        PAK_format::TPackageEntry entry;
        ASSERT_TRUE(m_reader.PakFindEntry(picture.path, entry)) << picture.path;
        EXPECT_GT(entry.ResourceSize, 0);
    }
}

// Renders every picture at its own size and four times larger, masked, on a light and a dark
// background, into one PNG beside the build's binaries.
TEST_F(PackageFixture, writesTheContactSheet)
{
    const auto all = packagetest::allPackagePictures();
    struct Cell {
        QString label;
        QImage image; // with the window's mask applied
    };
    QList<Cell> cells;
    for (const GuiPicture& picture : all) {
        const QString label = QString::fromStdString(picture.path);
        if (picture.role == PictureRole::FormatIcon) {
            QIcon icon;
            ASSERT_TRUE(PAK_format::LoadPackageIcon(m_reader, picture.path, icon));
            // An icon fills two cells, one for each size, so the 31 pictures make 25 + 6 * 2 = 37
            // cells.
            for (int size : {32, 16})
                cells.push_back({label + QString(" %1").arg(size), icon.pixmap(QSize(size, size)).toImage()});
        } else {
            QImage image;
            ASSERT_TRUE(PAK_format::LoadPackageBitmap(m_reader, picture.path, image));
            cells.push_back({label, masked(image, keyColour(image, picture.role))});
        }
    }

    const QColor light(0xF4, 0xF4, 0xF4), dark(0x30, 0x34, 0x3C);
    const int zoom = 4, pad = 8, columns = 3;
    const int cellWidth = 2 * (32 + pad) + 2 * (32 * zoom + pad) + pad;
    const int cellHeight = 32 * zoom + 3 * pad + 14;
    // Adding columns - 1 rounds the division up, so a last row that is not full still gets its
    // space: 37 cells give 39 / 3 = 13 rows.
    const int rows = (static_cast<int>(cells.size()) + columns - 1) / columns;
    QImage sheet(columns * cellWidth, rows * cellHeight, QImage::Format_RGB32);
    sheet.fill(QColor(0xC8, 0xC8, 0xC8));
    QPainter painter(&sheet);
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    for (int i = 0; i < cells.size(); ++i) {
        const Cell& cell = cells[i];
        const int x0 = (i % columns) * cellWidth, y0 = (i / columns) * cellHeight;
        painter.setPen(Qt::black);
        // The y given to drawText is the baseline of the text, hence the 10 added for its height;
        // the pictures start at y0 + 30, below it.
        painter.drawText(x0 + pad, y0 + pad + 10, cell.label);
        int x = x0 + pad;
        const int y = y0 + 2 * pad + 14;
        // From left to right a cell shows actual size on light and on dark, then the enlarged
        // picture on light and on dark.
        for (int scale : {1, zoom}) {
            for (const QColor& background : {light, dark}) {
                const QSize size = cell.image.size() * scale;
                const int boxW = 32 * scale + pad / 2, boxH = 32 * scale + pad / 2;
                painter.fillRect(x, y, boxW, boxH, background);
                // The target rectangle does the enlarging and centres the picture in its box. With
                // the painter's default hints the scaling is not smoothed, so single pixels stay
                // visible.
                painter.drawImage(QRect(QPoint(x + (boxW - size.width()) / 2, y + (boxH - size.height()) / 2), size),
                                  cell.image);
                x += boxW + pad;
            }
        }
    }
    // The painter has to finish with the sheet before the image is saved.
    painter.end();
    const QString out = QString::fromStdString(binaryDir() + "/contact-sheet.png");
    ASSERT_TRUE(sheet.save(out, "PNG")) << out.toStdString();
}

} // namespace
