// Start-up, the frame of the window, and shutdown, a SIGTERM's included.
#include <csignal>

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QStandardPaths>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include "CatalogueModel.h"
#include "GuiTestSupport.h"
#include "SettingsIni.h"
#include "Termination.h"
#include "WindowSettings.h"

using namespace guitest;
using imagebuilders::DiskImageBuilder;
using imagebuilders::TempDir;

namespace {

// RGB32 has no transparency, so the alpha byte of the colour has no effect. A test bitmap becomes
// transparent only through the masking done when it is loaded.
QImage solid(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

// Start-up runs while a TestWindow is built, from a list of command-line arguments, a colour depth
// and the folder that holds the package. What went wrong is then read from the capture, which
// keeps reports and message boxes apart, and from startupFailed(). Tests of a failed start mostly
// end by closing the window and checking that no setting was stored, because a window that never
// got as far as loading its settings must not overwrite them.
class WindowStartup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { useTestSettings(); }

    // A good start reports nothing, shows no image and has every picture in place.
    void aGoodStartShowsNoImageWithEveryPictureLoaded()
    {
        TestWindow form;
        QVERIFY(!form->startupFailed());
        QVERIFY(form.capture().reportTexts().isEmpty());
        QVERIFY(form.capture().messages().empty());
        QCOMPARE(form->windowTitle(), QStringLiteral("Veltrane"));
        QCOMPARE(Unit1::plainCaption(), QStringLiteral("Veltrane"));
        // With no image open the model has no columns at all, rather than empty ones.
        QCOMPARE(catalogueModel(*form)->columnCount(), 0);
        QVERIFY(listView(*form)->horizontalHeader()->isHidden());
        QVERIFY(statusBar(*form)->panelText(0).isEmpty());
        QVERIFY(statusBar(*form)->panelText(1).isEmpty());

        // Nine list glyphs come first and the two sort arrows follow at 9 and 10. Tests of a
        // broken package use this count to tell how far the load got.
        QCOMPARE(imageList(*form).count(), 11);
        for (int n = 1; n <= 3; ++n)
            QVERIFY(!form->findChild<QToolButton*>(QStringLiteral("SpeedButton%1").arg(n))->icon().isNull());
        for (const QPixmap& lamp : Access::pictures(*form).StatusLamps)
            QVERIFY(!lamp.isNull());
        for (const QIcon& icon : Access::pictures(*form).FormatIcons)
            QVERIFY(!icon.isNull());
    }

    // What each item of the menu does when it is chosen with no image open.
    // Each button draws its glyph pixel for pixel at the glyph's own size (32 x 32 here), not
    // scaled to the toolbar's usual 24 x 24.
    void toolbarGlyphsAreDrawnAtTheirOwnSize()
    {
        TestWindow form;
        QVERIFY(form.showExposed());
        QCOMPARE(form->findChild<QToolBar*>(QStringLiteral("ToolBar1"))->height(), 64);
        for (int n = 1; n <= 3; ++n) {
            auto* button = form->findChild<QToolButton*>(QStringLiteral("SpeedButton%1").arg(n));
            // A single available size shows that the icon holds just the glyph as loaded. With a
            // second, scaled version the button could pick the wrong one.
            const QList<QSize> sizes = button->icon().availableSizes();
            QCOMPARE(sizes.size(), 1);
            QCOMPARE(sizes.first(), QSize(32, 32));
            // Both pictures are brought to the same pixel format, so that their pixel values can
            // be compared directly.
            const QImage glyph = button->icon().pixmap(sizes.first()).toImage().convertToFormat(QImage::Format_ARGB32);
            const QImage shown = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(shown.size(), QSize(56, 56));
            // Somewhere in the button every opaque pixel of the glyph appears unchanged.
            bool found = false;
            // The place of the glyph is not assumed. A 32 x 32 glyph in a 56 x 56 button has
            // offsets from 0 to 24 each way, so 625 places are tried until one fits.
            for (int top = 0; !found && top + glyph.height() <= shown.height(); ++top) {
                for (int left = 0; !found && left + glyph.width() <= shown.width(); ++left) {
                    bool same = true;
                    for (int y = 0; same && y < glyph.height(); ++y) {
                        for (int x = 0; same && x < glyph.width(); ++x) {
                            const QRgb pixel = glyph.pixel(x, y);
                            // Pixels that are not fully opaque let the button show through and
                            // match anything. A glyph scaled to 24 x 24 would fit at no offset,
                            // because its opaque pixels would no longer agree.
                            same = qAlpha(pixel) != 255 || shown.pixel(left + x, top + y) == pixel;
                        }
                    }
                    found = same;
                }
            }
            QVERIFY2(found, qPrintable(QStringLiteral("SpeedButton%1").arg(n)));
        }
    }

    // The Sort submenu is disabled while the sort keys inside it stay enabled, so a key can still
    // be triggered with no image open and has to cope with that.
    void menuItemsWithNoImageOpen_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("offers");   // open dialogs offered
        QTest::addColumn<int>("messages"); // message boxes shown
        QTest::addColumn<bool>("closes");
        QTest::newRow("New Image") << "NewImageSubMenuItem1" << false << 0 << 0 << false;
        QTest::newRow("Open Image") << "OpenImageSubMenuItem1" << true << 1 << 0 << false;
        QTest::newRow("Close Image") << "CloseImageSubMenuItem1" << false << 0 << 0 << false;
        QTest::newRow("Exit") << "ExitSubMenuItem1" << true << 0 << 0 << true;
        QTest::newRow("Actions") << "ActionsMenuItem1" << false << 0 << 0 << false;
        QTest::newRow("Configuration") << "ConfigurationSubMenuItem1" << false << 0 << 0 << false;
        QTest::newRow("Sort") << "SortSubMenuItem1" << false << 0 << 0 << false;
        QTest::newRow("a sort key") << "SortbyName1" << true << 0 << 0 << false;
        QTest::newRow("catalogue order") << "SortbyOriginalOrder1" << true << 0 << 0 << false;
        QTest::newRow("Help") << "HelpMenuItem1" << true << 0 << 1 << false;
    }
    void menuItemsWithNoImageOpen()
    {
        QFETCH(QString, item);
        QFETCH(bool, enabled);
        QFETCH(int, offers);
        QFETCH(int, messages);
        QFETCH(bool, closes);
        TestWindow form;
        QVERIFY(form.showExposed());
        int shown = 0;
        // The hook holds a reference to the local counter, so it is taken out again straight after
        // the trigger. Left in place, it would outlive the counter it writes to.
        Access::setPropertiesDialogHook([&shown](QWidget*) { ++shown; });
        // Declared before the trigger so that it counts each open dialog offered while the item
        // runs.
        Unit1::QueuedOpenDialogAnswers answers;
        QAction* chosen = action(*form, item.toLatin1().constData());
        QVERIFY(chosen);
        QCOMPARE(chosen->isEnabled(), enabled);
        chosen->trigger();
        Access::setPropertiesDialogHook({});
        QCOMPARE(answers.offered(), offers);
        QCOMPARE(int(form.capture().messages().size()), messages);
        // The window was visible before the trigger, so being hidden now means that the item
        // closed it.
        QCOMPARE(!form->isVisible(), closes);
        QCOMPARE(shown, 0);
        // These checks matter most for the sort keys: choosing one with nothing open must leave
        // the word at catalogue order and must not leave a check mark behind.
        QCOMPARE(int(Access::sortType(*form)), 0x0001);
        QVERIFY(!action(*form, "SortbyName1")->isChecked());
        QVERIFY(!action(*form, "VarOptionsSubMenuItem1")->isVisible());
        QCOMPARE(form->windowTitle(), QStringLiteral("Veltrane"));
    }

    // The shortcuts of the menu, pressed in the table with no image open.
    void shortcutsWithNoImageOpen_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<int>("offers");
        QTest::newRow("Ctrl+O opens the dialog") << QKeySequence(Qt::CTRL | Qt::Key_O) << 1;
        QTest::newRow("Ctrl+N does nothing") << QKeySequence(Qt::CTRL | Qt::Key_N) << 0;
        QTest::newRow("Shift+L does nothing") << QKeySequence(Qt::SHIFT | Qt::Key_L) << 0;
    }
    void shortcutsWithNoImageOpen()
    {
        QFETCH(QKeySequence, keys);
        QFETCH(int, offers);
        TestWindow form;
        // Shortcuts and keyboard focus work only in the active window, so being exposed is not
        // enough here.
        QVERIFY(form.showActive());
        Unit1::QueuedOpenDialogAnswers answers;
        listView(*form)->setFocus();
        QTest::keySequence(listView(*form), keys);
        QCOMPARE(answers.offered(), offers);
        QVERIFY(form->isVisible());
        QVERIFY(form.capture().messages().empty());
        QVERIFY(form.capture().reportTexts().isEmpty());
    }

    void newAndUtilsSayNoActionAndHelpShowsTheAboutMessage()
    {
        TestWindow form;
        form->findChild<QToolButton*>(QStringLiteral("SpeedButton1"))->click();
        form->findChild<QToolButton*>(QStringLiteral("SpeedButton3"))->click();
        action(*form, "HelpMenuItem1")->trigger();
        // The messages are kept in the order they were given: first the two buttons, then the Help
        // item.
        QCOMPARE(form.capture().messages().size(), std::size_t(3));
        QCOMPARE(form.capture().messages()[0].kind, Unit1::MessageKind::Plain);
        QCOMPARE(form.capture().messages()[0].text, QStringLiteral("None action yet!"));
        QCOMPARE(form.capture().messages()[1].text, QStringLiteral("None action yet!"));
        QCOMPARE(form.capture().messages()[2].kind, Unit1::MessageKind::Plain);
        QVERIFY(form.capture().messages()[2].text.startsWith(
            QStringLiteral("Project <Veltrane> Alpha version / Build #2930\r")));
        // The opening compared above already contains one carriage return, so a count of one means
        // that the rest of the text is a single line.
        QCOMPARE(form.capture().messages()[2].text.count(QLatin1Char('\r')), 1);
    }

    void showNoticeIsNeverGivenHere()
    {
        TestWindow form;
        QVERIFY(form.showExposed());
        // Minimising and restoring send the window further show events, and none of them may bring
        // up a message.
        form->showMinimized();
        form->showNormal();
        QVERIFY(form.capture().messages().empty());
    }

    void packageFolderEndingInSeparatorGetsNoSecond()
    {
        // The folder is passed with its separator already in place. The start must still find the
        // package there, and the stored folder must end in exactly one separator.
        TestWindow form({}, 0, builtBinFolder() + QDir::separator());
        QVERIFY(!form->startupFailed());
        QVERIFY(Access::exeFolder(*form).endsWith(QDir::separator()));
        QVERIFY(!Access::exeFolder(*form).endsWith(QString(QDir::separator()) + QDir::separator()));
    }

    // Which folders each display depth reads: a package of the c16 pictures only serves depth 8.
    void colourDepthPicksThePictureFolders_data()
    {
        // An empty missing name marks the row that is expected to succeed. In the other rows it
        // names the first picture that the reduced package cannot supply.
        QTest::addColumn<int>("depth");
        QTest::addColumn<QString>("missing");
        QTest::newRow("8 bits: c16 only") << 8 << QString();
        QTest::newRow("16 bits: arrows from c256") << 16 << QStringLiteral("Glyphs/c256/SortUp.bmp");
        QTest::newRow("24 bits") << 24 << QStringLiteral("Glyphs/c256/SortUp.bmp");
        QTest::newRow("32 bits") << 32 << QStringLiteral("Glyphs/c256/SortUp.bmp");
    }
    void colourDepthPicksThePictureFolders()
    {
        QFETCH(int, depth);
        QFETCH(QString, missing);
        TempDir folder;
        std::vector<std::string> without;
        for (const auto& entry : readPackage(builtPackagePath())) {
            // rfind() with position 0 matches only at the very start of a name, so this tests for
            // a prefix. Whatever lies outside the two folders goes on the list of entries to leave
            // out, and the new package holds just the c16 glyphs and the icons.
            if (entry.name.rfind("Glyphs/c16/", 0) != 0 && entry.name.rfind("Icons/", 0) != 0)
                without.push_back(entry.name);
        }
        writeChangedPackage(folder, without);
        TestWindow form({}, depth, QString::fromStdString(folder.path()));
        if (missing.isEmpty()) {
            QVERIFY(form.capture().reportTexts().isEmpty());
            QVERIFY(!form->startupFailed());
            QCOMPARE(Access::colourDepth(*form), 8);
        } else {
            QCOMPARE(form.capture().reportTexts(),
                     QStringList{
                         unitReport("PAK_format", 4, QStringLiteral("File '%1' not found in package").arg(missing))});
            QVERIFY(form->startupFailed());
            // The nine list glyphs come from c16 at these depths too, so they load. The first
            // arrow is the tenth picture, and the load ends there with a count of 9.
            QCOMPARE(imageList(*form).count(), 9);
        }
    }

    void sixteenColourDisplayEndsTheProgramAfterTheRemainingSteps()
    {
        // A depth of 4 bits gives sixteen colours. The report marks the start as failed but does
        // not interrupt it, in contrast to a missing picture, which ends the load on the spot.
        TestWindow form({}, 4);
        QCOMPARE(form.capture().reportTexts(),
                 QStringList{
                     productReport(5, QStringLiteral("Current display color mode not supports by the application"))});
        QVERIFY(form->startupFailed());
        // The package was still opened, read and closed.
        QCOMPARE(imageList(*form).count(), 11);
        QVERIFY(!Access::package(*form).PakIsOpen());
        form->close();
        // isNull() means that the value was never written; a stored but empty value would not
        // pass. The close therefore saved nothing after the failed start.
        QVERIFY(storedSetting(Unit1::WindowStateValue).isNull());
    }

    void missingPackageReportsPackageAndFirstPicture()
    {
        TempDir empty;
        // The missing package alone does not end the start. The first picture is still asked for,
        // fails in its turn and ends the load, which is why there are two reports and not one for
        // each picture.
        TestWindow form({}, 0, QString::fromStdString(empty.path()));
        QCOMPARE(
            form.capture().reportTexts(),
            (QStringList{unitReport("PAK_format", 2, QStringLiteral("File 'newpak1.pak' not found")),
                         unitReport("PAK_format", 4,
                                    QStringLiteral("File 'Glyphs/c16/DiskFile_Basic.bmp' not found in package"))}));
        QVERIFY(form->startupFailed());
        form->close();
        QVERIFY(storedSetting(Unit1::WindowStateValue).isNull());
    }

    void missingPictureStopsTheLoadAtThatPicture()
    {
        TempDir folder;
        writeChangedPackage(folder, {"Glyphs/c16/TapeFile_Bytes.bmp"});
        TestWindow form({}, 32, QString::fromStdString(folder.path()));
        QCOMPARE(form.capture().reportTexts(),
                 QStringList{unitReport("PAK_format", 4,
                                        QStringLiteral("File 'Glyphs/c16/TapeFile_Bytes.bmp' not found in package"))});
        QVERIFY(form->startupFailed());
        // The missing glyph would have been picture 7, after pictures 0 to 6, so the list stops at
        // seven.
        QCOMPARE(imageList(*form).count(), 7);
        // Buttons, lamps and format icons are loaded after the list glyphs, so none of them may be
        // filled once the list has stopped.
        QVERIFY(form->findChild<QToolButton*>(QStringLiteral("SpeedButton1"))->icon().isNull());
        for (const QPixmap& lamp : Access::pictures(*form).StatusLamps)
            QVERIFY(lamp.isNull());
        for (const QIcon& icon : Access::pictures(*form).FormatIcons)
            QVERIFY(icon.isNull());
        form->close();
        QVERIFY(storedSetting(Unit1::WindowStateValue).isNull());
    }

    void wideGlyphShiftsTheListAndIsReported()
    {
        TempDir folder;
        // The replacement is a proper bitmap of the right height but 32 pixels wide, twice the
        // width of a list glyph. It can be decoded, so the failure shows up only when it is put
        // into the list, and as a report rather than an error box.
        writeChangedPackage(folder, {}, {{"Glyphs/c16/DiskFile_Other.bmp", bitmapBytes(solid(32, 16, 0xFF00FF00))}});
        TestWindow form({}, 32, QString::fromStdString(folder.path()));
        QCOMPARE(form.capture().reportTexts(),
                 QStringList{productReport(3, QStringLiteral("Error of pasting image into ImageList"))});
        QVERIFY(form->startupFailed());
        // Fewer than the full eleven pictures: the load did not go on past the wide one.
        QCOMPARE(imageList(*form).count(), 6);
    }

    // Pictures that cannot be decoded are shown in an error box, start-up stops, and the
    // package is not left open behind it.
    void undecodablePictureIsShownAndStopsStartUp_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("message");
        // 200 letters x have no bitmap header, so decoding fails at once. The second row is a
        // sound bitmap that is only too small, and it gets a message of its own.
        QTest::newRow("not a bitmap") << QByteArray(200, 'x')
                                      << QStringLiteral(
                                             "Resource 'Glyphs/c16/DiskFile_Data.bmp' is not a valid bitmap");
        const Bytes small = bitmapBytes(solid(8, 8, 0xFF0000FF));
        QTest::newRow("smaller than 16 x 16")
            << QByteArray(reinterpret_cast<const char*>(small.data()), static_cast<qsizetype>(small.size()))
            << QStringLiteral("Invalid image size");
    }
    void undecodablePictureIsShownAndStopsStartUp()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, message);
        TempDir folder;
        writeChangedPackage(folder, {}, {{"Glyphs/c16/DiskFile_Data.bmp", Bytes(data.begin(), data.end())}});
        TestWindow form({}, 32, QString::fromStdString(folder.path()));
        // Unlike a missing picture, a bad one gives no report at all. It arrives as a single error
        // message, so both lists are checked.
        QVERIFY(form.capture().reportTexts().isEmpty());
        QCOMPARE(form.capture().messages().size(), std::size_t(1));
        QCOMPARE(form.capture().messages()[0].kind, Unit1::MessageKind::Error);
        QCOMPARE(form.capture().messages()[0].text, message);
        QVERIFY(form->startupFailed());
        QVERIFY(!Access::package(*form).PakIsOpen());
        // The settings were never loaded, so closing must not write the defaults over them.
        form->close();
        QVERIFY(storedSetting(Unit1::SortTypeValue).isNull());
    }

    void listGlyphsAreMaskedByTopLeftAndButtonsByBottomLeft()
    {
        // One picture serves both rules. Magenta lies in the top left corner (0, 0) and at (5, 5),
        // blue in the bottom left corner (0, 15) and at (7, 7), on a grey ground. Whichever corner
        // sets the transparent colour, the pixel of that colour inside the picture vanishes too,
        // and the other one stays.
        QImage picture = solid(16, 16, 0xFF808080);
        picture.setPixel(0, 0, 0xFFFF00FF);
        picture.setPixel(5, 5, 0xFFFF00FF);
        picture.setPixel(0, 15, 0xFF0000FF);
        picture.setPixel(7, 7, 0xFF0000FF);
        const Bytes bytes = bitmapBytes(picture);
        TempDir folder;
        // The same bytes replace a list glyph and a button glyph. At depth 32 the button comes
        // from c16M, so that is the entry to change.
        writeChangedPackage(folder, {}, {{"Glyphs/c16/DiskFile_Basic.bmp", bytes}, {"Glyphs/c16M/Btn_New.bmp", bytes}});
        TestWindow form({}, 32, QString::fromStdString(folder.path()));
        QVERIFY(!form->startupFailed());
        const QImage glyph = imageList(*form).image(0);
        // The list takes magenta from the top left corner: (5, 5) is clear and the blue (7, 7)
        // remains opaque.
        QCOMPARE(qAlpha(glyph.pixel(5, 5)), 0);
        QCOMPARE(qAlpha(glyph.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(glyph.pixel(7, 7)), 255);
        const QImage button =
            form->findChild<QToolButton*>(QStringLiteral("SpeedButton1"))->icon().pixmap(QSize(16, 16)).toImage();
        QCOMPARE(button.size(), QSize(16, 16));
        // The button takes blue from the bottom left corner, so the results are the other way
        // round.
        QCOMPARE(qAlpha(button.pixel(7, 7)), 0);
        QCOMPARE(qAlpha(button.pixel(5, 5)), 255);
    }

    void commandLineOpensOnlyTheFirstArgument()
    {
        TempDir dir;
        const QString first = writeFile(dir, "one.trd", DiskImageBuilder().addFile("first", 'B', 0, 10, 1).trd());
        const QString second = writeFile(dir, "two.trd", DiskImageBuilder().addFile("second", 'B', 0, 10, 1).trd());
        TestWindow form({first, second});
        QVERIFY(!form->startupFailed());
        QCOMPARE(form->windowTitle(), QStringLiteral("Veltrane - one.trd"));
        // A five-letter name is padded with three spaces to eight characters. It also shows that
        // the rows come from the first image and not from the second.
        QCOMPARE(columnTexts(*form, 0), QStringList{QStringLiteral("first   ")});
        // The remembered file is the full path, while the title shows the file name alone.
        QCOMPARE(Access::lastGoodFile(*form), first);
    }

    void commandLineWithoutExtensionOpensTheFdiName()
    {
        TempDir dir;
        writeFile(dir, "GAME.fdi", DiskImageBuilder().addFile("game", 'B', 0, 10, 1).fdi());
        // Only GAME.fdi exists in the folder, and the argument is the bare name. From then on the
        // window uses the completed name, both in the title and as the last good file.
        TestWindow form({QString::fromStdString(dir.file("GAME"))});
        QVERIFY(form.capture().reportTexts().isEmpty());
        QVERIFY(!form->startupFailed());
        QCOMPARE(form->windowTitle(), QStringLiteral("Veltrane - GAME.fdi"));
        QCOMPARE(Access::lastGoodFile(*form), QString::fromStdString(dir.file("GAME.fdi")));
    }

    void commandLineWithUnsupportedExtensionEndsTheProgram()
    {
        TempDir dir;
        // The file is there to be opened, so the report cannot stem from a missing file. An
        // unsupported argument counts as a failed start, and closing then saves nothing.
        const QString path = writeFile(dir, "image.bak", Bytes(100, 0));
        TestWindow form({path});
        QCOMPARE(form.capture().reportTexts(), QStringList{productReport(1, QStringLiteral("Unsupported file type"))});
        QVERIFY(form->startupFailed());
        form->close();
        QVERIFY(storedSetting(Unit1::WindowStateValue).isNull());
    }

    // Every way of closing releases the lamps, keeps the column widths and saves.
    void closingReleasesLampsStoresWidthsAndSaves_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("Exit item") << 0;
        QTest::newRow("close button") << 1;
        QTest::newRow("Alt+F4") << 2;
    }
    void closingReleasesLampsStoresWidthsAndSaves()
    {
        QFETCH(int, way);
        TempDir dir;
        const QString path = writeFile(dir, "a.trd", DiskImageBuilder().addFile("a", 'B', 0, 10, 1).trd());
        TestWindow form({path});
        QVERIFY(form.showExposed());
        // A width that differs from the default shows that the stored value comes from the header
        // at the time of closing.
        listView(*form)->horizontalHeader()->resizeSection(1, 123);
        if (way == 0) {
            action(*form, "ExitSubMenuItem1")->trigger();
        } else if (way == 1) {
            form->close();
        } else {
            // The key press needs an active window to reach the program's own handling of Alt+F4,
            // which the other two ways do not.
            QVERIFY(QTest::qWaitForWindowActive(form.get()));
            QTest::keyClick(listView(*form), Qt::Key_F4, Qt::AltModifier);
        }
        QVERIFY(!form->isVisible());
        for (const QPixmap& lamp : Access::pictures(*form).StatusLamps)
            QVERIFY(lamp.isNull());
        // One array holds the widths of tape and disk columns, and the disk group starts at 6, so
        // column 1 of a disk is entry 7.
        QCOMPARE(Access::columnWidths(*form)[7], 123);
        const QByteArray widths = storedSetting(Unit1::ColumnWidthsValue);
        // Twelve widths of four bytes each make 48 bytes. Entry 7 begins at byte 7 * 4 = 28 and is
        // read as little-endian, whatever the byte order of the machine.
        QCOMPARE(widths.size(), 48);
        QCOMPARE(qFromLittleEndian<qint32>(widths.constData() + 28), 123);
    }

    // A SIGTERM, as at logout, ended the program at once and saved nothing. Caught, it reaches the
    // event loop, also one that came before the watch began (while the program started), and the
    // window closes as the close button closes it: column widths stored, settings saved.
    void sigtermClosesTheWindowAsTheUserDoes()
    {
        // This has to come before the first raise(), because the default action of SIGTERM would
        // end the test program itself.
        QVERIFY(startup::catchTermination());
        TempDir dir;
        const QString path = writeFile(dir, "a.trd", DiskImageBuilder().addFile("a", 'B', 0, 10, 1).trd());
        TestWindow form({path});
        QVERIFY(form.showExposed());
        listView(*form)->horizontalHeader()->resizeSection(1, 123);
        // A resize alone stores nothing. The value found further down can therefore only come from
        // the close that the signal brings about.
        QVERIFY(storedSetting(Unit1::ColumnWidthsValue).isNull());

        // raise() returns only after the handler has run, so both signals have arrived before a
        // watch exists. They are held and later count as one request.
        QCOMPARE(std::raise(SIGTERM), 0);
        QCOMPARE(std::raise(SIGTERM), 0);
        int requests = 0;
        // The callback uses the counter and the window by reference. The watch is declared after
        // both and so is destroyed before them.
        const startup::TerminationWatch watch([&] {
            ++requests;
            form->close();
        });
        // The request is delivered by the event loop and not inside raise(), so the check has to
        // keep the loop running until the count arrives.
        QTRY_COMPARE(requests, 1);
        QVERIFY(!form->isVisible());
        const QByteArray widths = storedSetting(Unit1::ColumnWidthsValue);
        QCOMPARE(widths.size(), 48);
        QCOMPARE(qFromLittleEndian<qint32>(widths.constData() + 28), 123);
        // Closing saves the whole set of settings and not just the widths, so each value has to be
        // present.
        for (const char* value : {Unit1::WindowStateValue, Unit1::WindowPositionValue, Unit1::GridLinesValue,
                                  Unit1::ShowErasedValue, Unit1::ShowTapeHeaderSizesValue, Unit1::SortTypeValue})
            QVERIFY2(!storedSetting(value).isNull(), value);

        // The watch stays in use after its first request. A later signal reaches the callback
        // again, and closing the window a second time causes no report.
        QCOMPARE(std::raise(SIGTERM), 0);
        QTRY_COMPARE(requests, 2);
        QVERIFY(form.capture().reportTexts().isEmpty());
    }

    void shiftLClosesTheImageFromTheTable()
    {
        TempDir dir;
        const QString path = writeFile(dir, "a.trd", DiskImageBuilder().addFile("a", 'B', 0, 10, 1).trd());
        TestWindow form({path});
        QVERIFY(form.showActive());
        listView(*form)->setFocus();
        // The key goes to the table, where the focus normally is, and still has to work as the
        // shortcut of the Close Image item.
        QTest::keyClick(listView(*form), Qt::Key_L, Qt::ShiftModifier);
        QCOMPARE(form->windowTitle(), QStringLiteral("Veltrane"));
        // Closing takes the columns away as well as the rows, which brings the window back to the
        // state of a start without an image.
        QCOMPARE(catalogueModel(*form)->columnCount(), 0);
        // Nothing open: the item is disabled and the key does nothing.
        QTest::keyClick(listView(*form), Qt::Key_L, Qt::ShiftModifier);
        QCOMPARE(form->windowTitle(), QStringLiteral("Veltrane"));
    }
};

QTEST_MAIN(WindowStartup)
#include "tst_window_startup.moc"
