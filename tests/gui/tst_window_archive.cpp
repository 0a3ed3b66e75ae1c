// Images inside archives in the window: a zipped image from the command line and from the open
// dialog, the chooser of an archive of several images driven by the keyboard, a failed choice
// that offers the chooser again, the caption, the properties dialog's Archive page, a viewer
// of a member's record, and the archive reader out of memory as the window's box says it.
#include <memory>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>
#include <QtTest>

#include "ArchiveWriter.h"
#include "GuiReportSink.h"
#include "GuiTestSupport.h"
#include "MemberChooser.h"
#include "UnpackLimits.h"
#include "Viewer.h"

using namespace guitest;
using imagebuilders::TempDir;
using testsupport::ArchiveFormat;
using testsupport::makeArchive;

namespace {

Bytes tape() { return imagebuilders::TapeBuilder().file("Dizzy", 30).file("Level", 5).tap(); }
Bytes disk() { return imagebuilders::DiskImageBuilder().addFile("boot", 'B', 10, 10, 1).trd(); }

const QString kGuillemet = QStringLiteral(" \u00BB ");

// Runs `act` on the next chooser that shows, once its window is exposed and active: a dialog is
// shown before its own event loop runs, and keys sent to it then are lost or close it before the
// loop that would end on them has begun; and until it is active, keys go to the main window, as a
// person's would. One already acted on (and perhaps still closing) is passed
// over. A chooser that never shows within the deadline (a slow, sanitized run) must not
// leave the test waiting in a modal loop: every dialog still open is then rejected, so that the
// test goes on and fails on what it checks.
void whenChooserShows(std::function<void(Unit1::TMemberChooser&)> act)
{
    auto* poll = new QTimer;
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(poll, &QTimer::timeout, [poll, act, started] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* chooser = qobject_cast<Unit1::TMemberChooser*>(window);
            if (chooser == nullptr || !chooser->isVisible() || chooser->property("handled").toBool() ||
                chooser->windowHandle() == nullptr || !chooser->windowHandle()->isExposed() ||
                !chooser->isActiveWindow())
                continue;
            chooser->setProperty("handled", true);
            poll->stop();
            poll->deleteLater();
            act(*chooser);
            return;
        }
        if (started->elapsed() > 60000) {
            poll->stop();
            poll->deleteLater();
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<QDialog*>(window); dialog != nullptr && dialog->isVisible())
                    dialog->reject();
            }
        }
    });
    poll->start(5);
}

QStringList rowsOf(const Unit1::TMemberChooser& chooser)
{
    QStringList rows;
    auto* list = chooser.findChild<QTreeWidget*>(QStringLiteral("MemberList"));
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        rows << item->text(0) + QLatin1Char('|') + item->text(1);
    }
    return rows;
}

} // namespace

class WindowArchive : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { useTestSettings(); }

    void commandLineOpensTheOnlyImageOfAZip()
    {
        TempDir dir;
        const QString zip = writeFile(dir, "game.zip", makeArchive(ArchiveFormat::Zip, {{"Dizzy.tap", tape()}}));
        TestWindow form({zip});
        QVERIFY(form.showExposed());
        QCOMPARE(catalogueModel(*form)->rowCount(), 4);
        QCOMPARE(form->windowTitle(), QStringLiteral("Veltrane - game.zip") + kGuillemet + QStringLiteral("Dizzy.tap"));
        QVERIFY(form.media().Member.InArchive);
        QCOMPARE(QString::fromStdString(form.media().FileInfo.FileName), zip);
        QVERIFY(form.capture().reportTexts().isEmpty());

        // The properties dialog: the archive's file facts, the member on a page of its own.
        QString title, member, size;
        bool archivePage = false;
        QTimer::singleShot(0, [&] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                title = dialog->windowTitle();
                member = dialog->findChild<QLineEdit*>(QStringLiteral("Edit23"))->text();
                size = dialog->findChild<QLineEdit*>(QStringLiteral("Edit24"))->text();
                auto* pages = dialog->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
                archivePage = pages->isTabVisible(3);
                dialog->close();
            }
        });
        action(*form, "ActionsMenuItem1")->trigger();
        QCOMPARE(title, QStringLiteral("Property: game.zip") + kGuillemet + QStringLiteral("Dizzy.tap"));
        QCOMPARE(member, QStringLiteral("Dizzy.tap"));
        QVERIFY(size.startsWith(QString::number(tape().size())));
        QVERIFY(archivePage);
    }

    void theChooserOffersEveryImageAndTheKeyboardPicksOne()
    {
        TempDir dir;
        Bytes cut = tape();
        cut.resize(cut.size() - 4);
        const QString zip = writeFile(
            dir, "set.zip",
            makeArchive(
                ArchiveFormat::Zip,
                {{"disks/work.trd", disk()}, {"readme.txt", {'x'}}, {"broken.tap", cut}, {"tapes/Dizzy.tap", tape()}}));
        const QString good = writeFile(dir, "good.tap", tape());
        TestWindow form({good});
        QVERIFY(form.showActive());
        Unit1::QueuedOpenDialogAnswers answers;
        answers.choose(zip);

        QStringList shown;
        QString offeredAgainAt;
        int offered = 0;
        // First the broken tape (Down once), which fails and offers the chooser again; then the
        // last image (End is not needed: Down twice more from where it was), opened with Enter.
        whenChooserShows([&](Unit1::TMemberChooser& chooser) {
            ++offered;
            shown = rowsOf(chooser);
            auto* list = chooser.findChild<QTreeWidget*>(QStringLiteral("MemberList"));
            QTest::keyClick(list, Qt::Key_Down);
            whenChooserShows([&](Unit1::TMemberChooser& again) {
                ++offered;
                auto* list2 = again.findChild<QTreeWidget*>(QStringLiteral("MemberList"));
                // Checked after the chooser is gone: a check that failed here would leave it open.
                offeredAgainAt = list2->currentItem() ? list2->currentItem()->text(0) : QString();
                QTest::keyClick(list2, Qt::Key_Down);
                QTest::keyClick(list2, Qt::Key_Return);
            });
            QTest::keyClick(list, Qt::Key_Return);
        });
        form->findChild<QToolButton*>(QStringLiteral("SpeedButton2"))->click();
        QCOMPARE(shown, (QStringList{"disks/work.trd|TRD", "broken.tap|TAP", "tapes/Dizzy.tap|TAP"}));
        QCOMPARE(offered, 2);
        QCOMPARE(offeredAgainAt, QStringLiteral("broken.tap"));
        QCOMPARE(form->windowTitle(),
                 QStringLiteral("Veltrane - set.zip") + kGuillemet + QStringLiteral("tapes/Dizzy.tap"));
        QCOMPARE(QString::fromStdString(form.media().Member.Name), QStringLiteral("tapes/Dizzy.tap"));
        QCOMPARE(form.capture().reportTexts().size(), 1); // the broken tape's report

        // Escape cancels the chooser: nothing opens, and the open dialog goes back to the last good image.
        form.capture().clear();
        answers.choose(zip);
        answers.cancel();
        whenChooserShows([](Unit1::TMemberChooser& chooser) {
            QTest::keyClick(chooser.findChild<QTreeWidget*>(QStringLiteral("MemberList")), Qt::Key_Escape);
        });
        form->findChild<QToolButton*>(QStringLiteral("SpeedButton2"))->click();
        QVERIFY(form.capture().reportTexts().isEmpty());
        QCOMPARE(QString::fromStdString(form.media().Member.Name), QStringLiteral("tapes/Dizzy.tap"));
    }

    void aViewerReadsAMembersRecordFromTheArchive()
    {
        TempDir dir;
        const QString gz = writeFile(dir, "game.tap.gz", makeArchive(ArchiveFormat::Gz, {{"x", tape()}}));
        TestWindow form({gz});
        QVERIFY(form.showActive());
        QTableView* view = listView(*form);
        view->setFocus();
        view->selectionModel()->setCurrentIndex(catalogueModel(*form)->index(1, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QTest::keyClick(view, Qt::Key_Return);
        const QList<Viewer::TViewerForm*> viewers = form->findChildren<Viewer::TViewerForm*>();
        QCOMPARE(viewers.size(), 1);
        QCOMPARE(viewers.first()->record().Index, std::size_t{1});
        QVERIFY(form.capture().reportTexts().isEmpty());
    }

    // Through the window's own sink and message box: an archive whose directory the reader
    // cannot hold under its (lowered) memory limit is one error box, and the window stays as it was.
    void aReaderOutOfItsMemoryIsOneErrorBox()
    {
        if (!Archive::detail::kMemoryLimited)
            QSKIP("a sanitized archive reader has no memory limit");
        TempDir dir;
        const QString many = writeFile(dir, "many.zip", imagebuilders::zipOfEmptyMembers(300000));
        TestWindow form;
        std::vector<Message> shown;
        Unit1::setMessageHook([&](Unit1::MessageKind kind, const QString& text) { shown.push_back({kind, text}); });
        Unit1::GuiReportSink sink;
        veltrane::ScopedReportSink guard(sink);
        qputenv(Archive::detail::kMemoryVariable, "64");
        const bool opened = form->OpenImage(many);
        qunsetenv(Archive::detail::kMemoryVariable);
        Unit1::setMessageHook({});
        QVERIFY(!opened);
        QCOMPARE(shown.size(), std::size_t(1));
        QCOMPARE(shown[0].kind, Unit1::MessageKind::Error);
        QCOMPARE(
            shown[0].text,
            unitReport("Archive", 11, QStringLiteral("Archive needs more memory or time than allowed to be read")));
        QVERIFY(!form.media().Member.InArchive);
    }
};

QTEST_MAIN(WindowArchive)
#include "tst_window_archive.moc"
