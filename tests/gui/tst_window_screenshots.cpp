// Pictures of the window with a disk, a tape, an SCL archive and a TZX tape open, and of the sort
// submenu, for a look at the layout.
#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QStandardPaths>
#include <QTableView>
#include <QtTest>

#include "GuiTestSupport.h"

using namespace guitest;
using imagebuilders::DiskImageBuilder;
using imagebuilders::TapeBuilder;
using imagebuilders::TzxBuilder;

// Each picture slot builds an image file in a temporary folder, opens it in a window of 620 by
// 380, sets a sort order or a selection and saves what the window draws as a PNG. The pictures are
// not compared with anything: a case fails only if the start-up fails, the window is not shown, a
// picture cannot be saved or a report comes up. initTestCase has to run first, because it sets and
// creates the folder that all of them write to.
class WindowScreenshots : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        useTestSettings();
        // The environment variable has to be set by whoever starts the test; an empty one would
        // put the folder at the root of the file system.
        m_folder = qEnvironmentVariable("VELTRANE_BINARY_DIR") + QStringLiteral("/screenshots");
        QDir().mkpath(m_folder);
    }

    void diskWindow()
    {
        imagebuilders::TempDir dir;
        DiskImageBuilder disk;
        // The last figure of each file is its length in blocks of 256 bytes, rounded up: 1200
        // bytes take 5, 40000 take 157 and 6912 take exactly 27. Two files share the name elite
        // and differ in type, so sorting by name meets a tie.
        disk.label("GAMES 1 ")
            .addFile("boot", 'B', 10, 1200, 5)
            .addFile("elite", 'B', 10, 310, 2)
            .addFile("elite", 'C', 24576, 40000, 157)
            .addFile("screen", 'C', 16384, 6912, 27)
            .addFile("oldfile", 'C', 32768, 512, 2)
            .addFile("hiscore", 'D', 0, 256, 1)
            .addFile("stream", '#', 0, 2048, 8)
            .addFile("text", 'E', 0, 700, 3)
            .eraseFile(4);
        const QString path = writeFile(dir, "games.trd", disk.trd());
        TestWindow form({path});
        QVERIFY(!form->startupFailed());
        form->resize(620, 380);
        QVERIFY(form.showExposed());
        form->SortbyName1Click();
        listView(*form)->selectRow(2);
        // Gives the event loop time for the layout and paint work that the sort and the selection
        // have queued, so the picture shows the settled window.
        QTest::qWait(50);
        QVERIFY(form->grab().save(m_folder + QStringLiteral("/window-disk.png")));
        auto* sortMenu = form->findChild<QAction*>(QStringLiteral("SortSubMenuItem1"))->menu();
        // popup() returns at once, where exec() would block until the menu closes, so the test can
        // wait for the menu and grab it.
        sortMenu->popup(form->mapToGlobal(QPoint(40, 40)));
        QVERIFY(QTest::qWaitForWindowExposed(sortMenu));
        QVERIFY(sortMenu->grab().save(m_folder + QStringLiteral("/menu-sort.png")));
        sortMenu->hide();
        QVERIFY(form.capture().reportTexts().isEmpty());
        form->close();
    }

    void tapeWindow()
    {
        imagebuilders::TempDir dir;
        TapeBuilder tape;
        // Every header is followed by a data block of the length it names, such as 33000 for
        // ManicCode, so the list has complete pairs to show.
        tape.file("Manic", 6912)
            .header(3, "ManicScr", 6912, 16384, 32768)
            .data(6912)
            .header(3, "ManicCode", 33000, 32768, 32768)
            .data(33000)
            .header(1, "hiscores", 60, 0x8100 | 0x0100, 0)
            .data(60)
            .header(2, "names", 40, 0xC300, 0)
            .data(40);
        const QString path = writeFile(dir, "manic.tap", tape.tap());
        TestWindow form({path});
        QVERIFY(!form->startupFailed());
        form->resize(620, 380);
        QVERIFY(form.showExposed());
        // Block size descending: the arrow on a narrow right-aligned column.
        form->VarSortby2Click();
        // The first click sorts by the column, and the second one reverses the direction.
        form->VarSortby2Click();
        listView(*form)->selectRow(1);
        QTest::qWait(50);
        QVERIFY(form->grab().save(m_folder + QStringLiteral("/window-tape.png")));
        QVERIFY(form.capture().reportTexts().isEmpty());
        form->close();
    }

    void sclWindow()
    {
        imagebuilders::TempDir dir;
        DiskImageBuilder files;
        // Lengths and block counts follow the same rule as in diskWindow: 700 bytes take 3 blocks
        // of 256. No file is erased here.
        files.addFile("boot", 'B', 10, 1200, 5)
            .addFile("exolon", 'C', 24576, 40000, 157)
            .addFile("screen", 'C', 16384, 6912, 27)
            .addFile("hiscore", 'D', 0, 256, 1)
            .addFile("readme", 'C', 30000, 700, 3);
        const QString path = writeFile(dir, "exolon.scl", files.scl());
        TestWindow form({path});
        QVERIFY(!form->startupFailed());
        form->resize(620, 380);
        QVERIFY(form.showExposed());
        listView(*form)->selectRow(1);
        QTest::qWait(50);
        QVERIFY(form->grab().save(m_folder + QStringLiteral("/window-scl.png")));
        QVERIFY(form.capture().reportTexts().isEmpty());
        form->close();
    }

    void tzxWindow()
    {
        imagebuilders::TempDir dir;
        // Two separate tapes, because the TZX file places their blocks at two points, with a group
        // end and a pause between them. The second one ends in a header without its data, which
        // follows as the turbo block.
        TapeBuilder loader;
        loader.file("Manic", 300);
        TapeBuilder code;
        code.header(3, "ManicScr", 6912, 16384, 32768).data(6912).header(3, "ManicCode", 33000, 32768, 32768);
        TzxBuilder tzx;
        // The order of the calls is the order of the blocks in the file. The group opened by
        // groupStart is closed by the raw block 0x22, which has no body. For the turbo block a
        // tape with a single data block is built only to take that block's bytes; its 33000 match
        // the length in the ManicCode header.
        tzx.archiveInfo({{0x00, "Manic Miner"}, {0x01, "Bug-Byte"}, {0x03, "1983"}})
            .text("Side A")
            .groupStart("Loader")
            .tape(loader)
            .block(0x22, {})
            .pause(2000)
            .tape(code)
            .turbo(TapeBuilder().data(33000).blockBytes()[0])
            .block(0x12, {0x78, 0x08, 0x7F, 0x1F})
            .pause(0);
        const QString path = writeFile(dir, "manic.tzx", tzx.tzx());
        TestWindow form({path});
        QVERIFY(!form->startupFailed());
        form->resize(620, 380);
        QVERIFY(form.showExposed());
        // Rows count from 0, so the list needs at least five of them for this selection.
        listView(*form)->selectRow(4);
        QTest::qWait(50);
        QVERIFY(form->grab().save(m_folder + QStringLiteral("/window-tzx.png")));
        QVERIFY(form.capture().reportTexts().isEmpty());
        form->close();
    }

private:
    // Holds no slash at its end, so the file names appended to it begin with one.
    QString m_folder;
};

QTEST_MAIN(WindowScreenshots)
#include "tst_window_screenshots.moc"
