// Settings: first-run defaults, the round trip through the INI file, window state and bounds,
// column widths per medium kind, values of the wrong size or type, and the atomic save.
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTableView>
#include <QtEndian>
#include <QtTest>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include "GuiTestSupport.h"
#include "SettingsIni.h"
#include "WindowSettings.h"

using namespace guitest;
using imagebuilders::DiskImageBuilder;
using imagebuilders::TapeBuilder;
using imagebuilders::TempDir;

namespace {

// A QSettings cannot be copied; the braces build it directly in the caller's object. The two names
// must match the ones the window uses, or the tests would look at a different file.
QSettings iniSettings()
{
    return {QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Orlambe"), QStringLiteral("Veltrane")};
}

// Stores one value in whatever type the variant has, so a test can also plant a value of the wrong
// type. sync() writes it out at once, and a TestWindow created afterwards reads it at start-up.
void storeRaw(const char* name, const QVariant& value)
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Orlambe"),
                       QStringLiteral("Veltrane"));
    settings.setValue(QString::fromLatin1(name), value);
    settings.sync();
}

// Builds the stored form of a window position: four 32-bit numbers, low byte first, with width and
// height rather than right and bottom. For 30, 40, 400, 250 the bytes are 1E 00 00 00, 28 00 00
// 00, 90 01 00 00 and FA 00 00 00.
QByteArray bounds(qint32 left, qint32 top, qint32 width, qint32 height)
{
    QByteArray bytes(16, '\0');
    qToLittleEndian<qint32>(left, bytes.data());
    qToLittleEndian<qint32>(top, bytes.data() + 4);
    qToLittleEndian<qint32>(width, bytes.data() + 8);
    qToLittleEndian<qint32>(height, bytes.data() + 12);
    return bytes;
}

// Entry n begins at byte 4 * n, so entry 11 takes bytes 44 to 47. The array has to be long enough,
// as nothing is checked here.
qint32 widthAt(const QByteArray& widths, int entry)
{
    return qFromLittleEndian<qint32>(widths.constData() + 4 * entry);
}

// A window of 595 by 424 in the middle of the primary screen, with halves rounded down: on a
// screen of 1920 by 1080 it stands at 662, 328.
QRect defaultBounds()
{
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    return {(screen.width() - 595) / 2, (screen.height() - 424) / 2, 595, 424};
}

} // namespace

// Most cases follow one path: storeRaw plants values in the settings file, or a first window
// leaves them there, a TestWindow reads them when it is created, and close() writes the current
// ones back, which storedSetting then reads. Calling close(), destroy() and restart() in that
// order stands for ending the program and starting it again. Values are stored as raw bytes, so
// the expected ones are spelled out byte by byte. What depends on the window manager is polled
// with the QTRY macros.
class WindowSettings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { useTestSettings(); }

    // A folder left where the settings file goes by a test that failed half-way.
    void init() { QDir(Unit1::iniSettingsFileName()).removeRecursively(); }

    void firstRunUsesTheDefaultsAndWritesAllSevenValues()
    {
        TestWindow form;
        QCOMPARE(form->geometry(), defaultBounds());
        QCOMPARE(form->windowState(), Qt::WindowNoState);
        QVERIFY(!listView(*form)->showGrid());
        // One array holds the widths of both kinds of medium: entries 0 to 5 are the tape's
        // columns and 6 to 11 the disk's, so disk column 5 is entry 11.
        QCOMPARE(Access::columnWidths(*form),
                 (std::array<std::int32_t, 12>{100, 200, 65, 65, 65, 65, 100, 200, 70, 70, 70, 50}));
        QVERIFY(Access::showErased(*form));
        QVERIFY(!Access::showTapeHeaderSizes(*form));
        QCOMPARE(int(Access::sortType(*form)), 0x0001);
        form->close();

        const QRect b = defaultBounds();
        QCOMPARE(storedSetting("WindowState"), QByteArray(1, '\0'));
        QCOMPARE(storedSetting("WindowPosition"), bounds(b.x(), b.y(), b.width(), b.height()));
        QCOMPARE(storedSetting("ListView1.GridLines"), QByteArray(1, '\0'));
        const QByteArray widths = storedSetting("ListView1.Columns.Width");
        // Twelve widths of 4 bytes each. Checking the size first keeps the reads of single entries
        // below inside the array.
        QCOMPARE(widths.size(), 48);
        QCOMPARE(widthAt(widths, 1), 200);
        QCOMPARE(widthAt(widths, 11), 50);
        QCOMPARE(storedSetting("Options.flag_ShowErased"), QByteArray(1, '\1'));
        QCOMPARE(storedSetting("Options.flag_ShowTapeHeaderSizes"), QByteArray(1, '\0'));
        // The sort word is stored low byte first, so 0x0001 becomes 01 00. The length is given
        // because a zero byte would otherwise end the string early.
        QCOMPARE(storedSetting("Options.flag_SortType"), QByteArray("\x01\x00", 2));
        QVERIFY(form.capture().messages().empty());
    }

    // The names are kept exactly, dots included, and nothing else lands in the file.
    void valueNamesAreStoredExactly()
    {
        TestWindow form;
        form->close();
        QStringList keys = iniSettings().allKeys();
        // Sorted so that the comparison does not depend on the order in which the keys are
        // returned.
        keys.sort();
        QCOMPARE(keys, (QStringList{"ListView1.Columns.Width", "ListView1.GridLines", "Options.flag_ShowErased",
                                    "Options.flag_ShowTapeHeaderSizes", "Options.flag_SortType", "WindowPosition",
                                    "WindowState"}));
        QFile file(Unit1::iniSettingsFileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        // Looks at the raw text, because reading back through QSettings would undo any escaping of
        // the names. The line break in front makes sure that the whole name matches, not just the
        // end of a longer one.
        for (const QString& key : keys)
            QVERIFY2(text.contains("\n" + key.toLatin1() + "=@ByteArray("), qPrintable(key));
    }

    void optionsSurviveARestart()
    {
        TempDir dir;
        const QString disk = writeFile(dir, "d.trd", DiskImageBuilder().addFile("a", 'B', 0, 1, 1).trd());
        TestWindow form({disk});
        // Every setting changed here ends up different from its default, so a restart that ignored
        // the file could not pass.
        form->setGeometry(40, 50, 500, 300);
        form->SortbyName1Click();
        form->SortbyName1Click();
        form->VarOptionsSubMenuItem1Click();
        listView(*form)->horizontalHeader()->resizeSection(0, 140);
        form->close();
        form.destroy();
        // Two clicks on the sort by name leave the word 0x0006, stored as 06 00.
        QCOMPARE(storedSetting("Options.flag_SortType"), QByteArray("\x06\x00", 2));
        form.restart();
        QCOMPARE(form->geometry(), QRect(40, 50, 500, 300));
        QCOMPARE(int(Access::sortType(*form)), 0x0006);
        QVERIFY(!Access::showErased(*form));
        // Section 0 was resized while a disk was open, so its width belongs in entry 6.
        QCOMPARE(Access::columnWidths(*form)[6], 140);
    }

    void gridLinesAreReadAndWrittenBack()
    {
        // Grid lines are off by default, so a window that shows them must have read this value.
        storeRaw("ListView1.GridLines", QByteArray(1, '\1'));
        TestWindow form;
        QVERIFY(listView(*form)->showGrid());
        form->close();
        QCOMPARE(storedSetting("ListView1.GridLines"), QByteArray(1, '\1'));
    }

    void maximizedWindowStoresItsRestoredBounds()
    {
        storeRaw("WindowPosition", bounds(30, 40, 400, 250));
        TestWindow form;
        QVERIFY(form.showExposed());
        form->showMaximized();
        // The window manager may change the state some time after the call, so it is polled before
        // the window is closed.
        QTRY_VERIFY(form->isMaximized());
        form->close();
        form.destroy();
        // The state byte is 2 for maximized, 1 for minimized and 0 for a normal window.
        QCOMPARE(storedSetting("WindowState"), QByteArray(1, '\2'));
        // The bounds from before maximizing are stored, not the ones that fill the screen;
        // otherwise restoring the window in the next run would leave it that large.
        QCOMPARE(storedSetting("WindowPosition"), bounds(30, 40, 400, 250));
        form.restart();
        QVERIFY(form->windowState() & Qt::WindowMaximized);
        QCOMPARE(form->normalGeometry(), QRect(30, 40, 400, 250));
    }

    void minimizedWindowStartsMinimized()
    {
        TestWindow form;
        QVERIFY(form.showExposed());
        form->showMinimized();
        QTRY_VERIFY(form->isMinimized());
        form->close();
        form.destroy();
        QCOMPARE(storedSetting("WindowState"), QByteArray(1, '\1'));
        form.restart();
        QVERIFY(form->windowState() & Qt::WindowMinimized);
    }

    // The key is created at start-up on a first run: an empty file, before anything is saved.
    void firstRunCreatesTheSettingsFileEmpty()
    {
        // The file has to be gone before the window is created, as its creation at start-up is
        // what is tested.
        QFile::remove(Unit1::iniSettingsFileName());
        QVERIFY(!QFileInfo::exists(Unit1::iniSettingsFileName()));
        TestWindow form;
        QVERIFY(QFileInfo(Unit1::iniSettingsFileName()).isFile());
        // Checked while the window is still open: close() would fill the file.
        QCOMPARE(QFileInfo(Unit1::iniSettingsFileName()).size(), 0);
        QVERIFY(form.capture().messages().empty());
    }

    // A window that shows on the screen, even in part, is placed as stored, no smaller than its
    // minimum size.
    void positionIsAppliedAsStoredWithinTheMinimumSize()
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // As stored, the rectangle ends 100 pixels left of the screen. Raised to the minimum of
        // 300 by 200, it reaches 100 pixels into the screen both ways, so it counts as visible and
        // stays where it is. The visibility therefore has to be judged with the enlarged size.
        storeRaw("WindowPosition", bounds(screen.left() - 200, screen.top() - 100, 100, 50));
        TestWindow form;
        QCOMPARE(form->geometry().topLeft(), screen.topLeft() - QPoint(200, 100));
        QCOMPARE(form->size(), QSize(300, 200));
    }

    // One that would be on no screen at all comes to the middle of the primary screen, with its
    // size where that fits and the screen's where it does not.
    void aWindowOnNoScreenComesOntoThePrimaryScreen_data()
    {
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<QSize>("size");
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QTest::newRow("far left") << QRect(screen.left() - 3000, screen.top() + 10, 400, 300) << QSize(400, 300);
        // The size is raised to the minimum of 300 by 200 before the window is centred.
        QTest::newRow("far below, small") << QRect(screen.left(), screen.bottom() + 5000, 100, 50) << QSize(300, 200);
        // Only the width is cut, to that of the screen; the height of 300 fits and stays.
        QTest::newRow("far away, too wide")
            << QRect(screen.right() + 4000, screen.top(), screen.width() + 500, 300) << QSize(screen.width(), 300);
    }
    void aWindowOnNoScreenComesOntoThePrimaryScreen()
    {
        QFETCH(QRect, stored);
        QFETCH(QSize, size);
        storeRaw("WindowPosition", bounds(stored.x(), stored.y(), stored.width(), stored.height()));
        TestWindow form;
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(form->size(), size);
        QCOMPARE(form->geometry().center(), screen.center());
        QVERIFY(screen.contains(form->geometry()));
        // Shown, under a window manager too, it is on the screen frame and all: one as wide as the
        // screen gives up its frame's width.
        QVERIFY(form.showExposed());
        // The available area leaves out panels and task bars. The frame includes the title bar and
        // borders, which are known only once the window is shown, so the check is repeated until
        // it holds.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QTRY_VERIFY(area.contains(form->frameGeometry()));
        // A narrower window must come through showing with its size unchanged. In the row as wide
        // as the screen the contents shrink until the whole frame is as wide as the area.
        if (size.width() < area.width())
            QCOMPARE(form->size(), size);
        else
            QTRY_COMPARE(form->frameGeometry().width(), area.width());
    }

    // A stored window larger than the screen came up at the screen's full size with its title bar
    // above the top edge: shown, it fits the screen's available area, frame included, in each
    // direction in which it is too large, and keeps its size in the other.
    void aWindowLargerThanTheScreenFitsItsAvailableArea_data()
    {
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<bool>("tooWide");
        QTest::addColumn<bool>("tooHigh");
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // The two flags say in which directions the stored size exceeds the available area. The
        // test then expects the frame to fill the area in those directions and the stored size in
        // the others.
        QTest::newRow("both, at the corner") << QRect(area.topLeft(), area.size() + QSize(400, 300)) << true << true;
        QTest::newRow("both, above and left of the corner")
            << QRect(area.topLeft() - QPoint(50, 40), area.size() + QSize(100, 100)) << true << true;
        QTest::newRow("too high only") << QRect(area.left() + 40, area.top() + 30, 500, area.height() + 200) << false
                                       << true;
        // A single pixel too many is enough to count as too wide, and since the window starts 40
        // pixels in from the left, it has to be moved as well as narrowed.
        QTest::newRow("too wide only") << QRect(area.left() + 40, area.top() + 30, area.width() + 1, 300) << true
                                       << false;
    }
    void aWindowLargerThanTheScreenFitsItsAvailableArea()
    {
        QFETCH(QRect, stored);
        QFETCH(bool, tooWide);
        QFETCH(bool, tooHigh);
        storeRaw("WindowPosition", bounds(stored.x(), stored.y(), stored.width(), stored.height()));
        TestWindow form;
        QVERIFY(form.showExposed());
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // On failure the message gives the frame's position and size, which a plain check of
        // contains() would not show.
        QTRY_VERIFY2(area.contains(form->frameGeometry()), qPrintable(QStringLiteral("frame %1,%2 %3x%4")
                                                                          .arg(form->frameGeometry().x())
                                                                          .arg(form->frameGeometry().y())
                                                                          .arg(form->frameGeometry().width())
                                                                          .arg(form->frameGeometry().height())));
        if (tooWide)
            QTRY_COMPARE(form->frameGeometry().width(), area.width());
        else
            QCOMPARE(form->width(), stored.width());
        // The height is polled first; once the frame has settled at the height of the area, its
        // top can be compared directly.
        if (tooHigh) {
            QTRY_COMPARE(form->frameGeometry().height(), area.height());
            QCOMPARE(form->frameGeometry().top(), area.top()); // the title bar on the screen
        } else {
            QCOMPARE(form->height(), stored.height());
        }
    }

    // A value of another size or type gives that value's default; the others are still read.
    void wrongValuesGiveTheirDefaults_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("position of 8 bytes") << "WindowPosition" << QVariant(QByteArray(8, '\x10'));
        QTest::newRow("position as a string") << "WindowPosition" << QVariant(QStringLiteral("30 40 400 250"));
        // QSettings writes this as a plain 4, without the @ByteArray mark that the window's own
        // values carry.
        QTest::newRow("sort word as a number") << "Options.flag_SortType" << QVariant(4);
        // The first two bytes alone would read as a valid 0x0004. The default 0x0001 is expected,
        // so a value of the wrong size must be refused as a whole and not cut short.
        QTest::newRow("sort word of 4 bytes") << "Options.flag_SortType" << QVariant(QByteArray("\x04\x00\x00\x00", 4));
        QTest::newRow("widths of 24 bytes") << "ListView1.Columns.Width" << QVariant(QByteArray(24, '\x20'));
        // Both bytes are zero, so code that looked only at the first would read the flag as off;
        // the expected default is on.
        QTest::newRow("erased flag of 2 bytes") << "Options.flag_ShowErased" << QVariant(QByteArray(2, '\0'));
        // This text is one character long, the same size as a proper state byte, so a check of the
        // length alone would not refuse it.
        QTest::newRow("state as a string") << "WindowState" << QVariant(QStringLiteral("2"));
    }
    void wrongValuesGiveTheirDefaults()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, value);
        // A full set of good values goes in first, and the bad one then replaces the value of its
        // name, so the order matters. Position, sort word and both flags differ from their
        // defaults, which shows when one bad value makes the window drop the others too.
        storeRaw("WindowPosition", bounds(30, 40, 400, 250));
        storeRaw("WindowState", QByteArray(1, '\0'));
        storeRaw("Options.flag_SortType", QByteArray("\x08\x00", 2));
        storeRaw("Options.flag_ShowErased", QByteArray(1, '\0'));
        storeRaw("Options.flag_ShowTapeHeaderSizes", QByteArray(1, '\1'));
        storeRaw(name.toLatin1().constData(), value);
        TestWindow form;
        QCOMPARE(form->geometry(), name == "WindowPosition" ? defaultBounds() : QRect(30, 40, 400, 250));
        QCOMPARE(int(Access::sortType(*form)), name == "Options.flag_SortType" ? 0x0001 : 0x0008);
        // The stored flag is off and the default is on, so it is on only in the row that spoils
        // this very value.
        QCOMPARE(Access::showErased(*form), name == "Options.flag_ShowErased");
        QVERIFY(Access::showTapeHeaderSizes(*form));
        QCOMPARE(Access::columnWidths(*form)[0], 100);
        QCOMPARE(form->windowState(), Qt::WindowNoState);
        QVERIFY(form.capture().reportTexts().isEmpty());
        QVERIFY(form.capture().messages().empty());
    }

    void columnWidthsAreKeptPerMediumKind()
    {
        TempDir dir;
        const QString tape = writeFile(dir, "t.tap", TapeBuilder().file("a", 10).tap());
        const QString disk = writeFile(dir, "d.trd", DiskImageBuilder().addFile("a", 'B', 0, 1, 1).trd());
        TestWindow form({tape});
        QHeaderView* header = listView(*form)->horizontalHeader();
        QCOMPARE(header->sectionSize(1), 200);
        header->resizeSection(1, 150);
        QVERIFY(form->OpenImage(disk));
        // Opening another image first takes over the widths on the screen for the medium being
        // left, and then sets the columns for the new one.
        QCOMPARE(Access::columnWidths(*form)[1], 150);
        // Column 1 of the disk is entry 7, which still has its default of 200; the 150 set for the
        // tape must not carry over.
        QCOMPARE(header->sectionSize(1), 200);
        QCOMPARE(header->sectionSize(5), 50);
        header->resizeSection(5, 77);
        QVERIFY(form->OpenImage(tape));
        QCOMPARE(header->sectionSize(1), 150);
        QCOMPARE(Access::columnWidths(*form)[11], 77);
        form->close();
        const QByteArray widths = storedSetting("ListView1.Columns.Width");
        QCOMPARE(widthAt(widths, 1), 150);
        // Closing the window stores both halves of the array, including the disk width changed
        // before the tape was opened again.
        QCOMPARE(widthAt(widths, 11), 77);
    }

    void closeImageForgetsWidthsChangedSinceTheOpen()
    {
        TempDir dir;
        const QString disk = writeFile(dir, "d.trd", DiskImageBuilder().addFile("a", 'B', 0, 1, 1).trd());
        TestWindow form({disk});
        listView(*form)->horizontalHeader()->resizeSection(0, 222);
        form->CloseImageSubMenuItem1Click();
        form->close();
        // Disk column 0 is entry 6, which keeps its default of 100. Closing the image drops the
        // 222, unlike opening another image or closing the window with the image still open.
        QCOMPARE(widthAt(storedSetting("ListView1.Columns.Width"), 6), 100);
    }

#ifdef Q_OS_UNIX
    // The file is replaced by a new one, never rewritten in place, so a crash while saving
    // leaves either the old settings or the new ones.
    void saveReplacesTheFileWhole()
    {
        TestWindow form;
        form->close();
        form.destroy();
        struct stat before {};
        QCOMPARE(::stat(QFile::encodeName(Unit1::iniSettingsFileName()).constData(), &before), 0);
        form.restart();
        // The new bounds give the second save something to change, so the check of the stored
        // position below proves that the new contents arrived.
        form->setGeometry(10, 10, 400, 300);
        form->close();
        struct stat after {};
        QCOMPARE(::stat(QFile::encodeName(Unit1::iniSettingsFileName()).constData(), &after), 0);
        // A file rewritten in place keeps its inode number. A new file that exists beside the old
        // one until it takes its name must have another.
        QVERIFY(before.st_ino != after.st_ino);
        QCOMPARE(storedSetting("WindowPosition"), bounds(10, 10, 400, 300));
        // The settings file has to be the only one listed in its folder, so a temporary file left
        // behind by the save would show up here.
        const QStringList leftovers = QFileInfo(Unit1::iniSettingsFileName()).dir().entryList(QDir::Files);
        QCOMPARE(leftovers, QStringList{QFileInfo(Unit1::iniSettingsFileName()).fileName()});
    }
#endif

    void settingsThatCannotBeWrittenAreReported()
    {
        QFile::remove(Unit1::iniSettingsFileName());
        // A folder of that name makes the save fail whatever rights the user has, which taking
        // away write permission would not do for an administrator.
        QVERIFY(QDir().mkpath(Unit1::iniSettingsFileName())); // a folder where the file should be
        TestWindow form;
        QVERIFY(!form->startupFailed());
        form->close();
        // One message in all: start-up stays quiet about the folder, and the failed save is
        // reported once, not once for each of the seven values.
        QCOMPARE(form.capture().messages().size(), std::size_t(1));
        QCOMPARE(form.capture().messages()[0].kind, Unit1::MessageKind::Error);
        QVERIFY(form.capture().messages()[0].text.contains(Unit1::iniSettingsFileName()));
        // rmdir removes only an empty folder, so this also shows that the failed save left nothing
        // inside. If a check above fails, this line is not reached, and init() clears the folder
        // before the next case.
        QVERIFY(QDir().rmdir(Unit1::iniSettingsFileName()));
    }
};

QTEST_MAIN(WindowSettings)
#include "tst_window_settings.moc"
