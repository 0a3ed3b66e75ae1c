// veltrane-iconpng: writes the pictures of one Windows icon as PNG files of the sizes a desktop
// icon theme asks for, each an exact enlargement of one of the icon's own images.
//
//   veltrane-iconpng ICON.ico FOLDER CONTEXT NAME
//
// writes FOLDER/<n>x<n>/CONTEXT/NAME.png for every size. Pixel art is enlarged by repeating
// pixels, never by smoothing, and only by whole factors: each size is made from the largest
// image of the icon whose side divides it, so a 48-pixel icon comes from the 16-pixel drawing.
#include <algorithm>
#include <cstdio>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QString>

namespace {

constexpr int kThemeSizes[] = {16, 32, 48, 64, 128, 256};

QImage enlarged(const QImage& source, int factor)
{
    QImage result(source.width() * factor, source.height() * factor, QImage::Format_ARGB32);
    for (int y = 0; y < result.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(y / factor));
        auto* to = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x)
            to[x] = from[x / factor];
    }
    return result;
}

int fail(const QString& text)
{
    std::fprintf(stderr, "veltrane-iconpng: %s\n", qPrintable(text));
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv); // the ICO decoder is a plugin
    if (argc != 5) {
        std::fprintf(stderr, "usage: veltrane-iconpng ICON.ico FOLDER CONTEXT NAME\n");
        return 2;
    }
    const QString iconPath = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const QString context = QString::fromLocal8Bit(argv[3]);
    const QString name = QString::fromLocal8Bit(argv[4]);

    QImageReader reader(iconPath, "ico");
    std::vector<QImage> images;
    const int count = reader.imageCount();
    for (int i = 0; i < count; ++i) {
        QImage image;
        if (!reader.jumpToImage(i) || !reader.read(&image))
            return fail(iconPath + QStringLiteral(": ") + reader.errorString());
        if (image.width() != image.height())
            return fail(iconPath + QStringLiteral(": an image is not square"));
        images.push_back(image.convertToFormat(QImage::Format_ARGB32));
    }
    if (images.empty())
        return fail(iconPath + QStringLiteral(": no image"));
    std::sort(images.begin(), images.end(), [](const QImage& a, const QImage& b) { return a.width() > b.width(); });

    for (const int size : kThemeSizes) {
        const auto base = std::find_if(images.begin(), images.end(),
                                       [size](const QImage& image) { return size % image.width() == 0; });
        if (base == images.end())
            return fail(iconPath + QStringLiteral(": no image whose side divides %1").arg(size));
        const QString target = QStringLiteral("%1/%2x%2/%3").arg(folder).arg(size).arg(context);
        if (!QDir().mkpath(target))
            return fail(target + QStringLiteral(": cannot be made"));
        const QString file = target + QLatin1Char('/') + name + QStringLiteral(".png");
        if (!enlarged(*base, size / base->width()).save(file, "png"))
            return fail(file + QStringLiteral(": cannot be written"));
    }
    return 0;
}
