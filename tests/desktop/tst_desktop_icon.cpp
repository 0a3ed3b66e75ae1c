// The icons the desktop shows: each size of the theme an exact enlargement of one drawing, and the
// program's own icon on the main window and on the properties dialog it opens.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QImageReader>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "ApplicationIcon.h"
#include "GuiTestSupport.h"
#include "ImageBuilders.h"

using namespace guitest;
using imagebuilders::DiskImageBuilder;
using imagebuilders::TempDir;

namespace {

// An unset variable reads as an empty string, so the path becomes "/packaging".
QString packagingFolder() { return qEnvironmentVariable("VELTRANE_BINARY_DIR") + QStringLiteral("/packaging"); }

QString themePicture(int size, const QString& context, const QString& name)
{
    // The single arg(size) fills both places marked %2, so 48 with "apps" and "veltrane" ends in
    // "/icons/hicolor/48x48/apps/veltrane.png".
    return QStringLiteral("%1/icons/hicolor/%2x%2/%3/%4.png").arg(packagingFolder()).arg(size).arg(context, name);
}

// Brings pictures from different sources to one pixel format, because comparing two QImages takes
// the format into account.
QImage argb(const QImage& image) { return image.convertToFormat(QImage::Format_ARGB32); }

// The drawings of an icon by their side.
QMap<int, QImage> drawings(const QString& icoPath)
{
    // The map sorts by width, so keys() comes out ascending whatever the order in the icon file.
    // An entry that cannot be read is left out and shows up as a missing key.
    QMap<int, QImage> found;
    QImageReader reader(icoPath, "ico");
    for (int i = 0; i < reader.imageCount(); ++i) {
        QImage image;
        if (reader.jumpToImage(i) && reader.read(&image))
            found.insert(image.width(), argb(image));
    }
    return found;
}

// Colour under zero alpha is invisible, so 0x00FFFFFF and 0x00000000 count as the same pixel;
// otherwise all four channels must agree.
bool samePixel(QRgb a, QRgb b) { return (qAlpha(a) == 0 && qAlpha(b) == 0) || a == b; }

} // namespace

// The tests form a chain: the theme pictures are checked against the icon drawings, the program's
// icon against the theme pictures, and the window and dialog against the program's icon.
class DesktopIcon : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { useTestSettings(); }

    // Qt Test runs this before the test of the same name without "_data", then calls that test
    // once for each row.
    void themeSizesRepeatThePixelsOfOneDrawing_data()
    {
        QTest::addColumn<QString>("ico");
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("name");
        QTest::newRow("program") << "Desktop_veltrane.ico"
                                 << "apps"
                                 << "veltrane";
        QTest::newRow("trd") << "Icons_TRDdisk5.ico"
                             << "mimetypes"
                             << "application-x-spectrum-trd";
        QTest::newRow("fdi") << "Icons_FDIdisk5.ico"
                             << "mimetypes"
                             << "application-x-spectrum-fdi";
        QTest::newRow("tap") << "Icons_TAPtape.ico"
                             << "mimetypes"
                             << "application-x-spectrum-tap";
        QTest::newRow("spc") << "Icons_SPCtape.ico"
                             << "mimetypes"
                             << "application-x-spectrum-spc";
    }

    void themeSizesRepeatThePixelsOfOneDrawing()
    {
        QFETCH(QString, ico);
        QFETCH(QString, context);
        QFETCH(QString, name);
        const QMap<int, QImage> drawn = drawings(packagingFolder() + QStringLiteral("/ico/") + ico);
        // Both drawings must exist before the loop looks them up, since a missing key would yield
        // a null image. The parentheses keep the comma in the braces from splitting the macro's
        // arguments.
        QCOMPARE(drawn.keys(), (QList<int>{16, 32}));
        // Whole factors only: 48 comes from the 16-pixel drawing, the larger sizes from the 32.
        const QList<QPair<int, int>> sizes{{16, 16}, {32, 32}, {48, 16}, {64, 32}, {128, 32}, {256, 32}};
        for (const auto& [size, from] : sizes) {
            const QImage picture = argb(QImage(themePicture(size, context, name)));
            // A picture that fails to load has size 0x0 and stops here, before any pixel is read.
            QCOMPARE(picture.size(), QSize(size, size));
            const QImage& base = drawn[from];
            // For size 48 from 16 the factor is 3, so pixels 45 to 47 all map to pixel 15 of the
            // drawing.
            const int factor = size / from;
            int transparent = 0;
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x) {
                    const QRgb got = picture.pixel(x, y);
                    transparent += qAlpha(got) == 0;
                    if (!samePixel(got, base.pixel(x / factor, y / factor)))
                        QFAIL(qPrintable(QStringLiteral("%1 at %2: pixel %3,%4 differs from the drawing")
                                             .arg(name)
                                             .arg(size)
                                             .arg(x)
                                             .arg(y)));
                }
            }
            QVERIFY2(transparent > 0, "the masked border stays transparent");
        }
    }

    void programIconIsTheThemePictures()
    {
        const QIcon icon = desktop::applicationIcon();
        for (const int size : {16, 32, 48, 64, 128, 256}) {
            // Checked first because pixmap() may scale another size down, which would hide a
            // missing one.
            QVERIFY(icon.availableSizes().contains(QSize(size, size)));
            const QImage shown = argb(icon.pixmap(QSize(size, size)).toImage());
            QCOMPARE(shown, argb(QImage(themePicture(size, QStringLiteral("apps"), QStringLiteral("veltrane")))));
        }
    }

    void windowAndPropertiesDialogShowTheProgramIcon()
    {
        desktop::useApplicationIcon();
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("veltrane"));
        // Copies of one icon share its cache key, so equal keys mean the same icon and not just a
        // similar picture.
        const qint64 programIcon = QApplication::windowIcon().cacheKey();

        TempDir dir;
        const QString image = writeFile(dir, "icon.trd", DiskImageBuilder().addFile("a", 'B', 0, 1, 1).trd());
        TestWindow form({image});
        QVERIFY(!form->startupFailed());
        QVERIFY(form.showExposed());
        QCOMPARE(form->windowIcon().cacheKey(), programIcon);

        qint64 dialogIcon = 0;
        QString dialogName;
        // Queued before the action is triggered, because a modal dialog holds up trigger() and
        // runs this from its own event loop.
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            // Both values are taken before the click, which may end the dialog.
            dialogName = modal->objectName();
            dialogIcon = modal->windowIcon().cacheKey();
            if (auto* cancel = modal->findChild<QPushButton*>(QStringLiteral("Button2")))
                cancel->click();
        });
        // Should the first timer find nothing, this one ends the dialog so that the test fails.
        QTimer::singleShot(5000, [] {
            // Captures nothing, since it can still fire after the test has returned and its locals
            // are gone.
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        form->findChild<QAction*>(QStringLiteral("ActionsMenuItem1"))->trigger();
        QCOMPARE(dialogName, QStringLiteral("Form2"));
        QCOMPARE(dialogIcon, programIcon);
    }
};

QTEST_MAIN(DesktopIcon)
#include "tst_desktop_icon.moc"
