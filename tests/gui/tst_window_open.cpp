// Opening and closing images: the command line, the dialog with its re-offer, Close Image,
// the menu state, the caption and title, and what a failed open leaves behind.
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QProxyStyle>
#include <QStandardPaths>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

#include "CatalogueModel.h"
#include "GuiReportSink.h"
#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "Utilities.h"
#include "zxMedia.h"

using namespace guitest;
using imagebuilders::DiskImageBuilder;
using imagebuilders::TapeBuilder;
using imagebuilders::TempDir;
using imagebuilders::TzxBuilder;
using Unit1::LampState;
using Unit1::QueuedOpenDialogAnswers;

namespace {

// The button is looked up by its object name and the result is used unchecked, so renaming
// SpeedButton2 would leave a null pointer here. Callers queue their dialog answers first and check
// the outcome straight after the call, which relies on the whole open running inside the click.
void clickOpen(const Unit1::TForm1& form) { form.findChild<QToolButton*>(QStringLiteral("SpeedButton2"))->click(); }

// The names and the types B, C, D already run in ascending order, so sorting by either leaves the
// catalogue order as it is. Sectors hold 256 bytes, hence the last arguments: 700 bytes need 3
// sectors, while 100 and 50 bytes need 1 each.
Bytes threeFileDisk()
{
    return DiskImageBuilder()
        .addFile("boot", 'B', 10, 100, 1)
        .addFile("code", 'C', 32768, 700, 3)
        .addFile("data", 'D', 0, 50, 1)
        .trd();
}

// Remembers the lamps whenever a report arrives, which is in the middle of an open.
class LampWatchingSink : public veltrane::ReportSink {
public:
    // The bar is borrowed, not owned, so the window it belongs to must outlive this sink.
    explicit LampWatchingSink(const Unit1::TStatusBar* bar) : m_bar(bar) {}
    // The report itself is dropped. What counts is the lamp at this instant, which can no longer
    // be read once the open has returned.
    void report(const veltrane::Report&) override { states.push_back(m_bar->lampState()); }
    // In order of arrival, so the front entry is the state at the first report.
    std::vector<LampState> states;

private:
    const Unit1::TStatusBar* m_bar;
};

// Counts the focus frames that the style is asked to draw.
class FocusFrameCounter : public QProxyStyle {
public:
    // Passing a style name makes the proxy create a base style of its own. Passing the
    // application's style object instead would hand its ownership to the proxy, which would delete
    // it at the end of the test.
    FocusFrameCounter() : QProxyStyle(QApplication::style()->name()) {}
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        // The frame is counted and then still drawn below, so the painting under test stays the
        // same as without the counter.
        if (element == PE_FrameFocusRect)
            ++frames;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
    // Mutable because drawPrimitive is const in QStyle. A caller sets it to zero before each
    // painting it wants to measure.
    mutable int frames = 0;
};

} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data fills the rows for
// the one it is named after. A test builds its own window, and where it also has a temporary
// folder it declares the folder first, so the files are still there when the window is destroyed.
class WindowOpen : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this slot once, ahead of the tests, so the settings are switched before the
    // first window is built.
    void initTestCase() { useTestSettings(); }

    // One window opens a disk and then a tape, so the second half proves that texts, check marks
    // and row counts are replaced and not left over. The same view option and the same two sort
    // entries serve both media: on the disk the option reads as erased files and is checked, on
    // the tape as headers size and is unchecked.
    void diskThenTapeThroughTheDialogSetMenusCaptionAndTitle()
    {
        TempDir dir;
        const QString disk = writeFile(dir, "games.trd", threeFileDisk());
        const QString tape = writeFile(dir, "manic.tap", TapeBuilder().file("manic", 100).tap());
        TestWindow form;
        QueuedOpenDialogAnswers answers;
        answers.choose(disk);
        clickOpen(*form);
        QCOMPARE(form->windowTitle(), QStringLiteral("Veltrane - games.trd"));
        QCOMPARE(Unit1::plainCaption(), QStringLiteral("games.trd"));
        QCOMPARE(catalogueModel(*form)->rowCount(), 3);
        QCOMPARE(catalogueModel(*form)->columnCount(), 6);
        QVERIFY(!listView(*form)->horizontalHeader()->isHidden());
        QVERIFY(action(*form, "ActionsMenuItem1")->isEnabled());
        QVERIFY(action(*form, "CloseImageSubMenuItem1")->isEnabled());
        QVERIFY(action(*form, "SortSubMenuItem1")->isEnabled());
        QVERIFY(action(*form, "VarOptionsSubMenuItem1")->isVisible());
        QCOMPARE(action(*form, "VarOptionsSubMenuItem1")->text(), QStringLiteral("Show &erased files"));
        QVERIFY(action(*form, "VarOptionsSubMenuItem1")->isChecked()); // erased files shown by default
        QCOMPARE(action(*form, "VarSortby1")->text(), QStringLiteral("by &Position"));
        QCOMPARE(action(*form, "VarSortby2")->text(), QStringLiteral("by &Length in sectors"));
        QCOMPARE(Access::lastGoodFile(*form), disk);
        QCOMPARE(statusBar(*form)->lampState(), LampState::Idle);

        // "&Open Image..." runs the same workflow.
        answers.choose(tape);
        action(*form, "OpenImageSubMenuItem1")->trigger();
        // The count runs on over both opens. Two offers for two good images mean that neither open
        // led to a second dialog.
        QCOMPARE(answers.offered(), 2);
        QCOMPARE(form->windowTitle(), QStringLiteral("Veltrane - manic.tap"));
        QCOMPARE(Unit1::plainCaption(), QStringLiteral("manic.tap"));
        // One tape file is two blocks, the header and the body, and each block has a row.
        QCOMPARE(catalogueModel(*form)->rowCount(), 2);
        QCOMPARE(action(*form, "VarOptionsSubMenuItem1")->text(), QStringLiteral("Show  &headers size"));
        QVERIFY(!action(*form, "VarOptionsSubMenuItem1")->isChecked());
        QCOMPARE(action(*form, "VarSortby1")->text(), QStringLiteral("by &Basic size"));
        QCOMPARE(action(*form, "VarSortby2")->text(), QStringLiteral("by B&lock size"));
        QCOMPARE(catalogueModel(*form)->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Block type"));
        QCOMPARE(Access::lastGoodFile(*form), tape);
        QVERIFY(form.capture().reportTexts().isEmpty());
    }

    void openDialogHasItsTitleAndFilter()
    {
        TestWindow form;
        QCOMPARE(Access::openDialog(*form).title, QStringLiteral("Open ZX media"));
        // The combined entry must come first, followed by FDI. The rest of the filter is left open
        // here.
        QVERIFY(Access::openDialog(*form).filter.startsWith(
            QStringLiteral("Any supported formats (*.fdi *.trd *.tap *.spc);;FDI: ")));
    }

    // The dialog started in the working directory every time: it starts in the folder of the image
    // last opened or tried, from the command line or from the dialog, a failed one included, and
    // in the nearest folder above it that is still there.
    void openDialogStartsInTheFolderOfTheImageLastTried()
    {
        // A dialog is created from the window's dialog settings just to read its folder and is
        // never shown. Both this path and the expected one are made canonical, because a temporary
        // folder may be reached through a symbolic link and the plain strings would then differ.
        auto startFolder = [](const Unit1::TForm1& form) {
            return QFileInfo(Access::openDialog(form).createDialog(nullptr)->directory().absolutePath())
                .canonicalFilePath();
        };
        auto canonical = [](const TempDir& dir) {
            return QFileInfo(QString::fromStdString(dir.path())).canonicalFilePath();
        };
        TempDir first;
        TempDir second;
        TempDir third;
        TestWindow form({writeFile(first, "good.trd", threeFileDisk())});
        QCOMPARE(startFolder(*form), canonical(first));

        QueuedOpenDialogAnswers answers;
        // This file is never written, so the open fails, yet its folder must be remembered.
        // Cancelling the second offer reads good.trd again from the first folder, and that reading
        // must not move the starting folder back.
        answers.choose(QString::fromStdString(second.file("missing.trd")));
        answers.cancel(); // the re-offer: the last good image is read again, and the dialog stays put
        clickOpen(*form);
        QCOMPARE(answers.offered(), 2);
        QCOMPARE(form->windowTitle(), QStringLiteral("Veltrane - good.trd"));
        QCOMPARE(startFolder(*form), canonical(second));

        // A lone header block without its body is enough for a tape that opens without a second
        // offer.
        answers.choose(writeFile(third, "tape.tap", TapeBuilder().header(3, "code", 3, 32768, 32768).tap()));
        clickOpen(*form);
        QCOMPARE(form->windowTitle(), QStringLiteral("Veltrane - tape.tap"));
        QCOMPARE(startFolder(*form), canonical(third));

        // Neither gone nor gone/away exists, so the search climbs from second/gone/away through
        // second/gone to second. The starting folder was third just before, so the result can't be
        // a leftover.
        answers.choose(QString::fromStdString(second.file("gone/away/game.trd")));
        answers.cancel();
        clickOpen(*form);
        QCOMPARE(startFolder(*form), canonical(second));
    }

    // The filter offers the four formats, as it always did; an archive or a TZX is chosen under
    // "Any files", and opens from the dialog and from the command line like the others.
    void sclAndTzxOpenFromTheCommandLineAndTheDialog()
    {
        TempDir dir;
        DiskImageBuilder files;
        // 300 bytes take 2 sectors and 6912 bytes take 27. A code file of 6912 bytes at 16384 is
        // exactly the Spectrum's screen memory, which is why the type column calls it a screen
        // image.
        files.addFile("boot", 'B', 10, 300, 2).addFile("screen", 'C', 16384, 6912, 27);
        const QString archive = writeFile(dir, "games.scl", files.scl());
        const QString tape = writeFile(
            dir, "side-a.tzx", TzxBuilder().text("Side A").tape(TapeBuilder().file("manic", 100)).pause(0).tzx());
        TestWindow form({archive});
        QVERIFY(!form->startupFailed());
        const QString filter = Access::openDialog(*form).filter;
        QVERIFY(filter.split(QStringLiteral(";;")).last().startsWith(QStringLiteral("Any files (*.*) (")));
        // Six entries: the combined one, the four formats and "Any files" at the end. The archive
        // and TZX extensions must not turn up in any of them, so the whole filter string is
        // searched.
        QCOMPARE(filter.split(QStringLiteral(";;")).size(), 6);
        QVERIFY(!filter.contains(QStringLiteral("scl"), Qt::CaseInsensitive));
        QVERIFY(!filter.contains(QStringLiteral("tzx"), Qt::CaseInsensitive));

        QCOMPARE(form->windowTitle(), QStringLiteral("Veltrane - games.scl"));
        QCOMPARE(int(form.media().MediaInfo.MediaType), int(zxMedia::mtDisk));
        QCOMPARE(catalogueModel(*form)->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Position"));
        QCOMPARE(columnTexts(*form, 0), (QStringList{"boot    ", "screen  "}));
        QCOMPARE(columnTexts(*form, 1), (QStringList{"Auto-bootable file", "Screen image"}));
        // The boot file takes 2 sectors from 001:00, so the next file starts at 001:02.
        QCOMPARE(columnTexts(*form, 4), (QStringList{"001:00", "001:02"}));
        QCOMPARE(action(*form, "VarOptionsSubMenuItem1")->text(), QStringLiteral("Show &erased files"));
        // The first 13 characters are exactly "Total 2 files". The media size that follows is left
        // out of the comparison.
        QCOMPARE(statusBar(*form)->panelText(1).left(13), QStringLiteral("Total 2 files"));

        QueuedOpenDialogAnswers answers;
        answers.choose(tape);
        clickOpen(*form);
        QCOMPARE(form->windowTitle(), QStringLiteral("Veltrane - side-a.tzx"));
        QCOMPARE(Access::lastGoodFile(*form), tape);
        QCOMPARE(int(form.media().MediaInfo.MediaType), int(zxMedia::mtTape));
        // The TZX-only blocks have rows of their own around the header and the body. A pause of 0
        // means "stop the tape" in the TZX format, so pause(0) in the builder gives the last row.
        QCOMPARE(columnTexts(*form, 1),
                 (QStringList{"TZX: Text \"Side A\"", "File header: Program", "File body", "TZX: Stop the tape"}));
        // A header carries 17 bytes and this body 100. The text and stop blocks have no size to
        // show, so their cells are empty.
        QCOMPARE(columnTexts(*form, 5), (QStringList{"", "17", "100", ""}));
        QCOMPARE(action(*form, "VarOptionsSubMenuItem1")->text(), QStringLiteral("Show  &headers size"));
        // Header and body count together as 1 file, while the block count takes in the two
        // TZX-only blocks as well: 1 file, 4 blocks.
        QCOMPARE(statusBar(*form)->panelText(1).left(24), QStringLiteral("Total 1 file / 4 blocks "));
        QVERIFY(form.capture().reportTexts().isEmpty());
    }

    // Extensions are compared lower-cased; a name without one opens with ".fdi".
    void extensionChoosesTheFormat_data()
    {
        QTest::addColumn<QString>("fileName");
        // The name expected in the title. It differs from fileName where an extension is added or
        // a folder is stripped.
        QTest::addColumn<QString>("opened");
        QTest::addColumn<bool>("supported");
        // 1 is a tape, 2 a disk. The 0 in the unsupported rows is never compared with the medium;
        // it just marks the row as not being a tape.
        QTest::addColumn<int>("mediaType");
        QTest::newRow("DISK.TRD") << "DISK.TRD"
                                  << "DISK.TRD" << true << 2;
        QTest::newRow("disk.trd") << "disk.trd"
                                  << "disk.trd" << true << 2;
        QTest::newRow("tape.Tap") << "tape.Tap"
                                  << "tape.Tap" << true << 1;
        QTest::newRow("tape.SPC") << "tape.SPC"
                                  << "tape.SPC" << true << 1;
        QTest::newRow("ARCHIVE.SCL") << "ARCHIVE.SCL"
                                     << "ARCHIVE.SCL" << true << 2;
        QTest::newRow("tape.Tzx") << "tape.Tzx"
                                  << "tape.Tzx" << true << 1;
        // A supported extension with one more character must be refused, so a comparison of the
        // beginning alone would fail this row and the one for disk.fdi2.
        QTest::newRow("tape.tzx2") << "tape.tzx2"
                                   << "tape.tzx2" << false << 0;
        QTest::newRow("GAME") << "GAME"
                              << "GAME.fdi" << true << 2;
        // The dot belongs to the folder, so the name itself has no extension: my.dir/game must
        // open my.dir/game.fdi. A search for a dot in the whole path would miss this.
        QTest::newRow("dot in a folder only") << "my.dir/game"
                                              << "game.fdi" << true << 2;
        // A name that ends in a dot counts as having an extension, an empty one. Nothing is added
        // to it, and it is refused.
        QTest::newRow("final dot") << "game."
                                   << "game." << false << 0;
        QTest::newRow("disk.fdi2") << "disk.fdi2"
                                   << "disk.fdi2" << false << 0;
        QTest::newRow("image.bak") << "image.bak"
                                   << "image.bak" << false << 0;
    }
    void extensionChoosesTheFormat()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, opened);
        QFETCH(bool, supported);
        QFETCH(int, mediaType);
        TempDir dir;
        const bool tape = mediaType == 1;
        // Taken from the expected name, not the requested one, so the row for GAME gets the bytes
        // of an FDI image.
        const QString extension = QFileInfo(opened).suffix().toLower();
        // One small tape and one small disk serve all rows. An unsupported row falls through to
        // the TRD bytes below, so a refusal there comes from the name and not from damaged
        // contents.
        const TapeBuilder tapeFile = TapeBuilder().file("t", 10);
        const DiskImageBuilder diskFile = DiskImageBuilder().addFile("d", 'B', 0, 1, 1);
        Bytes bytes;
        if (extension == QStringLiteral("spc"))
            bytes = tapeFile.spc();
        else if (extension == QStringLiteral("tzx"))
            bytes = TzxBuilder().tape(tapeFile).tzx();
        else if (tape)
            bytes = tapeFile.tap();
        else if (extension == QStringLiteral("fdi"))
            bytes = diskFile.fdi();
        else if (extension == QStringLiteral("scl"))
            bytes = diskFile.scl();
        else
            bytes = diskFile.trd();
        // Made for every row, although a single row writes into it.
        QDir(QString::fromStdString(dir.path())).mkpath(QStringLiteral("my.dir"));
        // The file is stored under the name the window should end up opening. For my.dir/game with
        // game.fdi expected, that is my.dir plus /game.fdi, while the window is still asked for
        // the name without an extension.
        const QString onDisk =
            fileName.contains(QLatin1Char('/')) ? QFileInfo(fileName).path() + QLatin1Char('/') + opened : opened;
        writeFile(dir, onDisk.toStdString(), bytes);
        TestWindow form;
        const bool ok = form->OpenImage(QString::fromStdString(dir.path()) + QLatin1Char('/') + fileName);
        QCOMPARE(ok, supported);
        // Checked before the branch because the title takes the new name in both cases, whether
        // the file opens or is refused.
        QCOMPARE(form->windowTitle(), QStringLiteral("Veltrane - ") + opened);
        if (supported) {
            QVERIFY(form.capture().reportTexts().isEmpty());
            QCOMPARE(int(form.media().MediaInfo.MediaType), mediaType);
            QCOMPARE(catalogueModel(*form)->rowCount(), tape ? 2 : 1);
        } else {
            QCOMPARE(form.capture().reportTexts(),
                     QStringList{productReport(1, QStringLiteral("Unsupported file type"))});
        }
    }

    // A refusal by extension leaves the medium alone: the three rows, the media summary and the
    // format name still belong to games.trd. Just the title and the lamp tell of the attempt. An
    // open that fails while reading is different and leaves an empty table, as
    // failedOpenAfterAnImageLeavesNothingToRefill shows.
    void unsupportedFileKeepsTheImageShownButNamesTheRejectedFile()
    {
        TempDir dir;
        const QString disk = writeFile(dir, "games.trd", threeFileDisk());
        const QString rejected = writeFile(dir, "image.bak", Bytes(10, 0));
        TestWindow form({disk});
        QVERIFY(!form->OpenImage(rejected));
        QCOMPARE(form.capture().reportTexts(), QStringList{productReport(1, QStringLiteral("Unsupported file type"))});
        QCOMPARE(form->windowTitle(), QStringLiteral("Veltrane - image.bak"));
        QCOMPARE(catalogueModel(*form)->rowCount(), 3);
        QVERIFY(!statusBar(*form)->panelText(1).isEmpty());
        QCOMPARE(statusBar(*form)->lampState(), LampState::Busy);
        QCOMPARE(QString::fromStdString(form.media().MediaInfo.FormatName),
                 QString::fromLatin1(zxMedia::TrdDescription));
    }

    // The window has no good image to return to, so a failed open ends after the first dialog.
    // With an earlier good image, the same failure brings the dialog up again.
    void firstOpenThatFailsFromTheDialogIsNotOfferedAgain()
    {
        TempDir dir;
        // 100 bytes are less than a single 256-byte sector, so no catalogue can be read from them.
        const QString broken = writeFile(dir, "broken.trd", Bytes(100, 0));
        TestWindow form;
        QueuedOpenDialogAnswers answers;
        answers.choose(broken);
        clickOpen(*form);
        QCOMPARE(answers.offered(), 1);
        QVERIFY(!form.capture().reportTexts().isEmpty());
        QVERIFY(!Access::reofferPending(*form));
        QCOMPARE(catalogueModel(*form)->columnCount(), 0);
        QVERIFY(!action(*form, "ActionsMenuItem1")->isEnabled());
        QVERIFY(!action(*form, "CloseImageSubMenuItem1")->isEnabled());
        QVERIFY(!action(*form, "SortSubMenuItem1")->isEnabled());
        QCOMPARE(form->windowTitle(), QStringLiteral("Veltrane - broken.trd"));
        QCOMPARE(statusBar(*form)->lampState(), LampState::Busy);
    }

    void lampsAreBusyWhileOpeningAndStayBusyAfterAFailure()
    {
        TempDir dir;
        TestWindow form;
        // Declared after the window whose bar it watches and before the guard that installs it.
        // Destruction runs in reverse: first the guard, then the sink, then the window.
        LampWatchingSink watcher(statusBar(*form));
        veltrane::ScopedReportSink guard(watcher);
        // The missing file makes the window report while the open is still running, and that
        // report gives the watcher its first state.
        QVERIFY(!form->OpenImage(QString::fromStdString(dir.file("missing.trd"))));
        QVERIFY(!watcher.states.empty());
        QCOMPARE(watcher.states.front(), LampState::Busy);
        QCOMPARE(statusBar(*form)->lampState(), LampState::Busy);
        const QString good = writeFile(dir, "good.trd", threeFileDisk());
        // A later good open must clear the Busy lamp that the failure left behind.
        QVERIFY(form->OpenImage(good));
        QCOMPARE(statusBar(*form)->lampState(), LampState::Idle);
    }

    void failedOpenOffersTheDialogAgainAndCancelReopensTheLastGoodImage()
    {
        TempDir dir;
        const QString good = writeFile(dir, "good.trd", threeFileDisk());
        // The first two bytes are the block length, low byte first: 5. Just two bytes follow, so
        // the file ends inside its first block.
        const QString broken = writeFile(dir, "broken.tap", Bytes{5, 0, 1, 2});
        const QString alsoBroken = writeFile(dir, "broken2.trd", Bytes(10, 0));
        TestWindow form;
        QueuedOpenDialogAnswers answers;
        answers.choose(good);
        clickOpen(*form);
        QCOMPARE(catalogueModel(*form)->rowCount(), 3);

        answers.choose(broken);
        answers.choose(alsoBroken);
        answers.cancel();
        clickOpen(*form);
        // One offer for the good image, then three in the second click: the broken tape, the
        // broken disk and the cancelled one, 4 in all.
        QCOMPARE(answers.offered(), 4);
        // At least one report for each of the two broken files. The exact number is left open,
        // since one file may give several.
        QVERIFY(form.capture().reportTexts().size() >= 2);
        QVERIFY(!Access::reofferPending(*form));
        QCOMPARE(form->windowTitle(), QStringLiteral("Veltrane - good.trd"));
        QCOMPARE(Unit1::plainCaption(), QStringLiteral("good.trd"));
        QCOMPARE(catalogueModel(*form)->rowCount(), 3);
        QCOMPARE(int(form.media().MediaInfo.MediaType), int(zxMedia::mtDisk));
        // Idle, because the last thing the workflow did was to read good.trd again with success. A
        // failure alone would have left the lamp Busy.
        QCOMPARE(statusBar(*form)->lampState(), LampState::Idle);
        QCOMPARE(Access::lastGoodFile(*form), good);
    }

    // A good choice in the second dialog ends the loop. It becomes the image to fall back on, in
    // place of the one that was open before the failure.
    void failedOpenOfferedAgainShowsTheNextGoodChoice()
    {
        TempDir dir;
        const QString good = writeFile(dir, "good.trd", threeFileDisk());
        const QString other = writeFile(dir, "other.tap", TapeBuilder().file("x", 5).tap());
        const QString broken = writeFile(dir, "broken.trd", Bytes(10, 0));
        TestWindow form({good});
        QCOMPARE(Access::lastGoodFile(*form), good);
        QueuedOpenDialogAnswers answers;
        answers.choose(broken);
        answers.choose(other);
        clickOpen(*form);
        QCOMPARE(answers.offered(), 2);
        QCOMPARE(form->windowTitle(), QStringLiteral("Veltrane - other.tap"));
        QCOMPARE(Access::lastGoodFile(*form), other);
        QVERIFY(!Access::reofferPending(*form));
    }

    // good.trd is still remembered after the close, but cancelling a first offer must not bring it
    // back. That happens just when a failed open came before, as the end of the next test shows.
    void cancelWithoutAFailureDoesNothing()
    {
        TempDir dir;
        const QString good = writeFile(dir, "good.trd", threeFileDisk());
        TestWindow form({good});
        form->CloseImageSubMenuItem1Click();
        QueuedOpenDialogAnswers answers;
        answers.cancel();
        clickOpen(*form);
        QCOMPARE(form->windowTitle(), QStringLiteral("Veltrane"));
        QCOMPARE(catalogueModel(*form)->columnCount(), 0);
    }

    void closeImageEmptiesTheViewAndKeepsTheLastGoodFile()
    {
        TempDir dir;
        const QString good = writeFile(dir, "good.trd", threeFileDisk());
        const QString broken = writeFile(dir, "broken.trd", Bytes(10, 0));
        TestWindow form({good});
        action(*form, "CloseImageSubMenuItem1")->trigger();
        QCOMPARE(form->windowTitle(), QStringLiteral("Veltrane"));
        QCOMPARE(Unit1::plainCaption(), QStringLiteral("Veltrane"));
        QVERIFY(!action(*form, "ActionsMenuItem1")->isEnabled());
        QVERIFY(!action(*form, "CloseImageSubMenuItem1")->isEnabled());
        QVERIFY(!action(*form, "SortSubMenuItem1")->isEnabled());
        QVERIFY(!action(*form, "VarOptionsSubMenuItem1")->isVisible());
        QCOMPARE(catalogueModel(*form)->columnCount(), 0);
        QCOMPARE(catalogueModel(*form)->rowCount(), 0);
        QVERIFY(listView(*form)->horizontalHeader()->isHidden());
        // Qt counts a child as visible only while its window is shown, so a plain check for true
        // would depend on whether the test shows the window. The comparison says that the list has
        // not been hidden by itself.
        QVERIFY(listView(*form)->isVisible() == form->isVisible());
        QVERIFY(statusBar(*form)->panelText(0).isEmpty());
        QVERIFY(statusBar(*form)->panelText(1).isEmpty());
        // The medium's own record is cleared, while the name for falling back is held apart and
        // survives the close.
        QVERIFY(form.media().FileInfo.FileName.empty());
        QCOMPARE(Access::lastGoodFile(*form), good);

        // The closed image comes back when a failed open's second offer is cancelled.
        QueuedOpenDialogAnswers answers;
        answers.choose(broken);
        answers.cancel();
        clickOpen(*form);
        QCOMPARE(form->windowTitle(), QStringLiteral("Veltrane - good.trd"));
        QCOMPARE(catalogueModel(*form)->rowCount(), 3);
    }

    // Regression: after a failed open the records may hold catalogue entries that were never
    // read; the view option, the sort keys and catalogue order must not fill the table from them.
    void failedOpenAfterAnImageLeavesNothingToRefill()
    {
        TempDir dir;
        const QString good = writeFile(dir, "good.trd", threeFileDisk());
        Bytes cut = DiskImageBuilder().addFile("one", 'B', 0, 1, 1).addFile("two", 'B', 0, 1, 1).trd();
        cut.resize(20); // the catalogue stops inside its first entry
        const QString broken = writeFile(dir, "cut.trd", cut);
        TestWindow form({good});
        // Sorting by name first gives a sort word and a check mark that the refused sort entries
        // further down would visibly change.
        form->SortbyName1Click();
        QVERIFY(!form->OpenImage(broken));
        QVERIFY(!form.capture().reportTexts().isEmpty());
        QVERIFY(action(*form, "VarOptionsSubMenuItem1")->isEnabled());
        QVERIFY(action(*form, "SortSubMenuItem1")->isEnabled());
        const std::uint16_t sortWord = Access::sortType(*form);

        // Triggering a checkable QAction flips its mark before its handler runs. The option being
        // on and still checked afterwards therefore shows that the setting was kept and the mark
        // put back.
        action(*form, "VarOptionsSubMenuItem1")->trigger();
        QVERIFY(Access::showErased(*form));
        QVERIFY(action(*form, "VarOptionsSubMenuItem1")->isChecked());
        // Both entries are enabled but must do nothing: the sort word stays the one saved above,
        // the mark stays on the name, and the table keeps its 0 rows and 0 columns.
        action(*form, "SortbySize1")->trigger();
        action(*form, "SortbyOriginalOrder1")->trigger();
        QCOMPARE(Access::sortType(*form), sortWord);
        QVERIFY(action(*form, "SortbyName1")->isChecked());
        QVERIFY(!action(*form, "SortbyOriginalOrder1")->isChecked());
        QCOMPARE(catalogueModel(*form)->rowCount(), 0);
        QCOMPARE(catalogueModel(*form)->columnCount(), 0);
        QVERIFY(statusBar(*form)->panelText(0).isEmpty());

        // Close Image still works in that state.
        action(*form, "CloseImageSubMenuItem1")->trigger();
        QCOMPARE(form->windowTitle(), QStringLiteral("Veltrane"));
    }

    void viewOptionOnADiskShowsAndHidesErasedFiles()
    {
        TempDir dir;
        const QString disk = writeFile(dir, "e.trd",
                                       DiskImageBuilder()
                                           .addFile("a", 'B', 0, 1, 1)
                                           .addFile("b", 'C', 0, 1, 1)
                                           .addFile("c", 'D', 0, 1, 1)
                                           .addFile("d", 'B', 0, 1, 1)
                                           .eraseFile(1)
                                           .trd());
        TestWindow form({disk});
        auto* model = catalogueModel(*form);
        QCOMPARE(model->rowCount(), 4);
        const QModelIndex erased = model->index(1, 0);
        // An erased file is drawn in the palette's disabled text colour. A live file returns no
        // colour at all, which leaves the choice to the view.
        QCOMPARE(erased.data(Qt::ForegroundRole).value<QColor>(),
                 listView(*form)->palette().color(QPalette::Disabled, QPalette::Text));
        QVERIFY(!model->index(0, 0).data(Qt::ForegroundRole).isValid());
        // A row is selected beforehand so that the empty selection checked after the trigger
        // proves something.
        listView(*form)->selectRow(0);

        QAction* option = action(*form, "VarOptionsSubMenuItem1");
        option->trigger();
        QVERIFY(!option->isChecked());
        QVERIFY(!Access::showErased(*form));
        QCOMPARE(model->rowCount(), 3);
        QList<int> indices;
        // The role gives a file's index in the catalogue, which parts from the row number once a
        // file is hidden: with file 1 gone, rows 0, 1, 2 stand for files 0, 2, 3.
        for (int r = 0; r < model->rowCount(); ++r)
            indices << model->index(r, 0).data(Unit1::CatalogueModel::CatalogueIndexRole).toInt();
        QCOMPARE(indices, (QList<int>{0, 2, 3}));
        QVERIFY(listView(*form)->selectionModel()->selectedRows().isEmpty());
        QVERIFY(statusBar(*form)->panelText(0).startsWith(QStringLiteral("Selected 0 files")));

        option->trigger();
        QVERIFY(Access::showErased(*form));
        QCOMPARE(model->rowCount(), 4);
    }

    // On a tape the option changes what is counted, not what is listed. The same two rows are
    // selected once under each setting, and the two summaries must differ.
    void viewOptionOnATapeKeepsTheRowsAndCountsHeaders()
    {
        TempDir dir;
        const QString tape = writeFile(dir, "t.tap", TapeBuilder().file("prog", 100).tap());
        TestWindow form({tape});
        auto* model = catalogueModel(*form);
        const QStringList before = columnTexts(*form, 1);
        listView(*form)->selectAll();
        const QString countedWithoutHeaders = statusBar(*form)->panelText(0);
        QAction* option = action(*form, "VarOptionsSubMenuItem1");
        option->trigger();
        QVERIFY(Access::showTapeHeaderSizes(*form));
        QCOMPARE(columnTexts(*form, 1), before);
        QCOMPARE(model->rowCount(), 2);
        QVERIFY(listView(*form)->selectionModel()->selectedRows().isEmpty());
        // The option cleared the selection, so it has to be made again before the two summaries
        // can be compared.
        listView(*form)->selectAll();
        QVERIFY(statusBar(*form)->panelText(0) != countedWithoutHeaders);
    }

    void namesAreShownInWindows1252()
    {
        TempDir dir;
        const QString tape =
            writeFile(dir, "c.tap", TapeBuilder().header(0, std::string("\x7F") + "1982", 10, 0, 10).tap());
        TestWindow form({tape});
        // The sign and 1982 make 5 characters, and 5 spaces fill the name up to the 10 that a tape
        // header holds.
        QCOMPARE(catalogueModel(*form)->index(0, 0).data().toString(), QStringLiteral("\u00A91982     "));
    }

    // Each window opens into a medium of its own and leaves another window's as it was: the
    // table, the summaries, the menus, the dialog and Close Image all work on the window's own.
    void aWindowWithItsOwnMediumLeavesAnothersAlone()
    {
        TempDir dir;
        const QString disk = writeFile(dir, "games.trd", threeFileDisk());
        const std::string tape = dir.write("manic.tap", TapeBuilder().file("manic", 100).tap());
        // This window opens its tape first, so anything the two windows shared would be
        // overwritten when the disk is opened below.
        TestWindow other({QString::fromStdString(tape)});
        QCOMPARE(int(other.media().MediaInfo.MediaType), int(zxMedia::mtTape));

        TestWindow form({disk});
        // A reference to the live state, not a copy. The check after Close Image reads through it
        // and must see the cleared name.
        const zxMedia::MediaState& own = form.media();
        QVERIFY(!form->startupFailed());
        QVERIFY(form.capture().reportTexts().isEmpty());
        QCOMPARE(int(own.MediaInfo.MediaType), int(zxMedia::mtDisk));
        QCOMPARE(QString::fromStdString(own.FileInfo.FileName), disk);
        QCOMPARE(int(other.media().MediaInfo.MediaType), int(zxMedia::mtTape));
        QCOMPARE(other.media().FileInfo.FileName, tape);

        QCOMPARE(catalogueModel(*form)->rowCount(), 3);
        QCOMPARE(columnTexts(*form, 1).first(), QString::fromStdString(zxMedia::DescribeNativeType(own, 0)));
        // The expected text is built from the medium's own size with the same formatting function,
        // so no formatted number is fixed in the test.
        QCOMPARE(statusBar(*form)->panelText(1),
                 QStringLiteral("Total 3 files / Media size ") +
                     QString::fromStdString(Utilities::FormatByteSize(static_cast<double>(own.FileInfo.FileSize))));
        listView(*form)->selectAll();
        const double selected =
            zxMedia::FileOccupiedSize(own, 0) + zxMedia::FileOccupiedSize(own, 1) + zxMedia::FileOccupiedSize(own, 2);
        QCOMPARE(statusBar(*form)->panelText(0),
                 QStringLiteral("Selected 3 files, ") + QString::fromStdString(Utilities::FormatByteSize(selected)));
        QCOMPARE(action(*form, "VarOptionsSubMenuItem1")->text(), QStringLiteral("Show &erased files"));
        action(*form, "SortbyNativeFileType1")->trigger();
        QCOMPARE(int(Access::sortType(*form)), 0x0100);
        QCOMPARE(columnTexts(*form, 0), (QStringList{"boot    ", "code    ", "data    "})); // B, C, D
        QString shownFormat;
        // The dialog is modal and would hold up the trigger below. The timer is therefore set
        // beforehand: it fires inside the dialog's event loop, copies the format text and closes
        // the dialog. If no dialog comes up, shownFormat stays empty and the comparison fails
        // instead of hanging.
        QTimer::singleShot(0, [&shownFormat] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                shownFormat = dialog->findChild<QLineEdit*>(QStringLiteral("Edit2"))->text();
                dialog->close();
            }
        });
        action(*form, "ActionsMenuItem1")->trigger();
        QCOMPARE(shownFormat, QString::fromLatin1(zxMedia::TrdDescription));

        action(*form, "CloseImageSubMenuItem1")->trigger();
        QVERIFY(own.FileInfo.FileName.empty());
        // Closing one window's image must clear that window's record alone. The other still has
        // its file name and its two rows.
        QCOMPARE(other.media().FileInfo.FileName, tape);
        QCOMPARE(catalogueModel(*other)->rowCount(), 2);
        QVERIFY(form.capture().reportTexts().isEmpty());
    }

    // A cell whose text its column cut showed no more of it: it shows the whole text as its tooltip,
    // the name with its picture too; a cell shown whole shows none.
    void cutCellsShowTheirWholeTextAsATooltip_data()
    {
        QTest::addColumn<int>("column");
        QTest::newRow("name, beside its picture") << 0;
        QTest::newRow("type") << 1;
        QTest::newRow("size, on the right") << 3;
    }
    void cutCellsShowTheirWholeTextAsATooltip()
    {
        QFETCH(int, column);
        TempDir dir;
        TestWindow form({writeFile(dir, "games.trd", threeFileDisk())});
        // The window has to be on screen: cells need a real geometry, and a tooltip needs a place
        // to appear.
        QVERIFY(form.showActive());
        QTableView* view = listView(*form);
        const QModelIndex cell = catalogueModel(*form)->index(1, column);
        const QString text = cell.data().toString();
        QVERIFY(!text.isEmpty());
        // Sends the event that Qt would send after the mouse had rested on the cell, which spares
        // the wait for the hover delay. The position is given twice because the view looks up the
        // cell in viewport coordinates and the tooltip is placed in global ones.
        auto askTooltip = [&] {
            const QPoint at = view->visualRect(cell).center();
            QHelpEvent event(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
            QApplication::sendEvent(view->viewport(), &event);
        };
        // 300 pixels leave room for the whole text. The short wait lets a wrongly raised tooltip
        // appear before the check that there is none.
        view->setColumnWidth(column, 300);
        askTooltip();
        QTest::qWait(20);
        QVERIFY(!QToolTip::isVisible());

        // Half the width of the text is sure to cut it, whatever font the test machine uses.
        view->setColumnWidth(column, view->fontMetrics().horizontalAdvance(text) / 2);
        askTooltip();
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), text);

        view->setColumnWidth(column, 300);
        askTooltip();
        // Retried because QToolTip may take a moment to hide after it has been told to.
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    // A click selects a whole row, Shift extends the selection to a range, Ctrl adds or takes away
    // one row, and neither a double click nor F2 opens an editor.
    void tableSelectsWholeRowsAndNeverEdits()
    {
        TempDir dir;
        const QString disk = writeFile(dir, "games.trd", threeFileDisk());
        TestWindow form({disk});
        QVERIFY(form.showActive());
        QTableView* view = listView(*form);
        auto cellCentre = [&](int row, int column) {
            return view->visualRect(catalogueModel(*form)->index(row, column)).center();
        };
        // The click lands in column 3, yet all 6 cells of row 0 must be selected. The row also
        // becomes the anchor from which the next click, with Shift, extends to row 2.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cellCentre(0, 3));
        QCOMPARE(selectedRows(*form), QList<int>{0});
        QCOMPARE(view->selectionModel()->selectedIndexes().size(), 6);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, cellCentre(2, 1));
        QCOMPARE(selectedRows(*form), (QList<int>{0, 1, 2}));
        // Ctrl on a selected row takes it away, so rows 0, 1, 2 become 0 and 2.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, cellCentre(1, 0));
        QCOMPARE(selectedRows(*form), (QList<int>{0, 2}));
        QCOMPARE(statusBar(*form)->panelText(0).left(16), QStringLiteral("Selected 2 files"));

        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cellCentre(0, 0));
        // An open cell editor would be a QLineEdit inside the view, so finding none means that no
        // editing began.
        QVERIFY(!view->findChild<QLineEdit*>());
        QTest::keyClick(view, Qt::Key_F2);
        QVERIFY(!view->findChild<QLineEdit*>());
        QCOMPARE(columnTexts(*form, 0).first(), QStringLiteral("boot    "));
    }

    // What a drag out of the table carries: the selected rows' cells as text, one line per row in
    // table order, cells joined by tabs. Nothing in the window takes a drop, that one included.
    void dragOutOfTheTableCarriesTheSelectedRows()
    {
        TempDir dir;
        const QString disk = writeFile(dir, "games.trd", threeFileDisk());
        TestWindow form({disk});
        form->SortbyName1Click();
        form->SortbyName1Click(); // descending: table order is not catalogue order
        QTableView* view = listView(*form);
        auto* model = catalogueModel(*form);
        // Row 2 is selected before row 0 on purpose. The dragged text must follow the table order,
        // not the order of selection.
        view->selectionModel()->select(model->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        view->selectionModel()->select(model->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);

        QVERIFY(view->dragEnabled());
        QCOMPARE(model->supportedDragActions(), Qt::CopyAction);
        QCOMPARE(model->mimeTypes(), (QStringList{QStringLiteral("text/plain"), QStringLiteral("text/uri-list")}));
        // mimeData returns a new object that belongs to the caller. It is kept until the end of
        // the test because the two drag events below hold just a plain pointer to it.
        const std::unique_ptr<QMimeData> dragged(model->mimeData(view->selectionModel()->selectedIndexes()));
        QVERIFY(dragged);
        auto line = [&](int row) {
            QStringList cells;
            for (int column = 0; column < 6; ++column)
                cells << model->index(row, column).data().toString();
            return cells.join(QLatin1Char('\t'));
        };
        QCOMPARE(dragged->text(), line(0) + QLatin1Char('\n') + line(2));
        // Sorted downwards the rows are data, code, boot, so the first dragged line begins with
        // data, padded to 8 characters, and then the tab before the next cell.
        QVERIFY(dragged->text().startsWith(QStringLiteral("data    \t")));

        // Dropped back on the table, the rows are refused and stay as they were.
        const QStringList before = columnTexts(*form, 0);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, dragged.get(), Qt::LeftButton, {});
        QApplication::sendEvent(view->viewport(), &enter);
        QVERIFY(!enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, dragged.get(), Qt::LeftButton, {});
        QApplication::sendEvent(view->viewport(), &drop);
        QVERIFY(!drop.isAccepted());
        QCOMPARE(columnTexts(*form, 0), before);
        QVERIFY(!form->acceptDrops());
        // The flag belongs to each widget, and a table's viewport has its own, so checking the
        // form alone would prove little. A failure gives the object name of the widget that takes
        // drops.
        for (const QWidget* widget : form->findChildren<QWidget*>())
            QVERIFY2(!widget->acceptDrops(), qPrintable(widget->objectName()));
    }

    void missingImageNamesShowAsTheFileSystemGivesThemWithControlsEscaped_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        // Letters outside ASCII must come through unchanged, so the shown text equals the name.
        // The three names also lead through three different formats.
        for (const QString& name : {QStringLiteral("\u0418\u0433\u0440\u0430 \u21162.trd"),
                                    QStringLiteral("n\u00F6file.tap"), QStringLiteral("\u6E38\u620F.fdi")})
            QTest::newRow(qPrintable(name)) << name << name;
        // A line feed or an escape sequence in a name neither breaks the box's text nor is hidden.
        QTest::newRow("controls") << QStringLiteral("a\nb\u001B[2J\u0085.trd")
                                  << QStringLiteral("a\\nb\\033[2J\\302\\205.trd");
    }

    // Through the window's own sink and message box, as a user sees it.
    void missingImageNamesShowAsTheFileSystemGivesThemWithControlsEscaped()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        TempDir dir;
        TestWindow form;
        std::vector<Message> boxes;
        // The hook stands in for the message box and writes into the local vector. It is taken out
        // again before the comparisons, since a failed QCOMPARE returns at once and the hook would
        // then point to a vector that is gone.
        Unit1::setMessageHook([&](Unit1::MessageKind kind, const QString& text) { boxes.push_back({kind, text}); });
        Unit1::GuiReportSink sink;
        veltrane::ScopedReportSink guard(sink);
        QVERIFY(!form->OpenImage(QString::fromStdString(dir.path()) + QLatin1Char('/') + name));
        Unit1::setMessageHook({});
        QCOMPARE(boxes.size(), std::size_t(1));
        QCOMPARE(boxes[0].kind, Unit1::MessageKind::Error);
        QCOMPARE(boxes[0].text, unitReport("zxMedia", 2, QStringLiteral("File '%1' not found").arg(shown)));
    }

    // A tape of the most blocks that are listed needs 117 MB of descriptors. In a child held to a
    // smaller address space the window meets an allocation that fails: one error box, a false
    // open, and a window that opens the next image as if nothing had happened.
    void aTapeTooLargeForMemoryIsAnErrorBoxNotAnAbort()
    {
        if (!testsupport::canLimitAddressSpace())
            QSKIP("this build cannot hold a process to a small address space");
        TempDir dir;
        // 256 MiB of zeros read as a tape: a block starts with a two-byte length, and a length of
        // 0 is a block without contents. That gives up to 134,217,728 empty blocks, more than
        // enough to reach the limit on listed blocks.
        const std::string huge = testsupport::sparseZeroFile(dir, "empty-blocks.tap", std::int64_t{256} << 20);
        QVERIFY(!huge.empty());
        const QString small = writeFile(dir, "small.tap", TapeBuilder().file("prog", 10).tap());
        TestWindow form;
        // The expected text, the small tape and the window are all made before the fork, so the
        // child finds them ready and needs no memory for them under its limit.
        const QString expected =
            unitReport("zxMedia", 22, QString::fromLatin1(zxMedia::Reporter.find(zxMedia::msgOutOfMemory)->lead));

        // The limit can't be tried in this process, because the tests that follow would have to
        // live with it. The child gets a copy of the window, and whatever happens to it leaves the
        // parent as it was.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // The child never returns into the test: an exception that the window let out, which
            // would end the program, ends the child with a code of its own, and so does an abort
            // (the test's crash handler would wait on the parent's threads, which it lacks).
            std::signal(SIGABRT, SIG_DFL);
            // Each step that can go wrong has its own code from 3 to 7, and 0 means that all went
            // well. The parent compares the code with 0, so a failure message names the step by
            // its number.
            int code = 0;
            try {
                std::vector<Message> shown;
                Unit1::setMessageHook([&](Unit1::MessageKind kind, const QString& text) {
                    shown.push_back({kind, text});
                });
                Unit1::GuiReportSink sink;
                veltrane::ScopedReportSink guard(sink);
                // 64 MiB is well below the 117 MB that the descriptors need, so the allocation is
                // bound to fail.
                if (!testsupport::limitAddressSpace(std::int64_t{64} << 20))
                    code = 3;
                else if (form->OpenImage(QString::fromStdString(huge)))
                    code = 4;
                else if (shown.size() != 1 || shown[0].kind != Unit1::MessageKind::Error || shown[0].text != expected)
                    code = 5;
                else if (!form->OpenImage(small) || catalogueModel(*form)->rowCount() != 2)
                    code = 6;
            } catch (...) {
                code = 7;
            }
            // Leaves without running exit handlers or static destructors and without flushing
            // stdio buffers. The child has copies of all these from the parent, which runs its own
            // at the end.
            std::_Exit(code);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // The exit code has a meaning only if the child ended by itself, so death by a signal is
        // ruled out before the code is read.
        QVERIFY2(WIFEXITED(status), "the window died");
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    // With nothing selected after an open, no cell of the focused table draws a focus frame,
    // whether the image came from the command line or through the dialog into a shown window.
    void anImageOpensWithoutAFocusFrame()
    {
        TempDir dir;
        const QString disk = writeFile(dir, "games.trd", threeFileDisk());
        const QString tape = writeFile(dir, "manic.tap", TapeBuilder().file("Manic", 100).tap());
        TestWindow form({disk});
        QVERIFY(form.showExposed());
        form->activateWindow();
        QTableView* view = listView(*form);
        view->setFocus();
        // The focus frame belongs to a view that has the focus. Without this wait a count of 0
        // would prove nothing.
        QTRY_VERIFY(view->hasFocus());

        FocusFrameCounter counter;
        // The view doesn't own the style set on it. The guard below is declared after the counter
        // and so runs before it is destroyed, which keeps the view from pointing to a dead style.
        QStyle* own = view->style();
        view->setStyle(&counter);
        const auto restore = qScopeGuard([&] { view->setStyle(own); });
        const auto framesDrawn = [&] {
            counter.frames = 0;
            // Paints the viewport at once into a pixmap, so the count doesn't depend on when the
            // window system asks for a repaint.
            view->viewport()->grab();
            return counter.frames;
        };
        QVERIFY(view->selectionModel()->selectedRows().isEmpty());
        QCOMPARE(framesDrawn(), 0);

        QueuedOpenDialogAnswers answers;
        answers.choose(tape);
        clickOpen(*form);
        QTRY_VERIFY(view->hasFocus());
        QCOMPARE(catalogueModel(*form)->rowCount(), 2);
        QCOMPARE(framesDrawn(), 0);

        // The frame is still there for the keyboard: a key that moves to a row shows it.
        QTest::keyClick(view, Qt::Key_Down);
        // This also shows that the counter works: the zeros above would mean little if the frame
        // were never counted.
        QVERIFY(framesDrawn() > 0);
        QVERIFY(form.capture().reportTexts().isEmpty());
    }

    void rowsShowTheirGlyphs()
    {
        TempDir dir;
        const QString disk = writeFile(
            dir, "g.trd",
            DiskImageBuilder().addFile("b", 'B', 0, 1, 1).addFile("s", '#', 0, 1, 1).addFile("e", 'E', 0, 1, 1).trd());
        TestWindow form({disk});
        auto* model = catalogueModel(*form);
        // Positions in the image list for the types B, # and E, in that order. Since they are not
        // simply 0, 1, 2, a picture chosen by row number would fail.
        const int expected[3] = {0, 4, 3};
        for (int r = 0; r < 3; ++r) {
            const QPixmap shown = model->index(r, 0).data(Qt::DecorationRole).value<QPixmap>();
            // Compared as images because QPixmap has no comparison of its contents.
            QCOMPARE(shown.toImage(), imageList(*form).pixmap(expected[r]).toImage());
            QVERIFY(!model->index(r, 1).data(Qt::DecorationRole).isValid());
        }
        // The value may carry a vertical alignment as well, so it is masked down to the horizontal
        // bit under test.
        QCOMPARE(model->index(0, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
                 Qt::AlignRight);
        QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(model->flags(model->index(0, 0)) & Qt::ItemIsDragEnabled);
    }
};

// The macro supplies a main function that creates the QApplication and runs the class. The class
// is declared in a source file and not in a header, so the moc output has to be included after it.
QTEST_MAIN(WindowOpen)
#include "tst_window_open.moc"
