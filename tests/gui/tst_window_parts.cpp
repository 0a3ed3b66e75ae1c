// The window's parts on their own: the dialog filter, the image list, the report box sink,
// the message texts, and taking a shown window down.
#include <QComboBox>
#include <QFileDialog>
#include <QListView>
#include <QPointer>
#include <QStandardPaths>
#include <QTableView>
#include <QtTest>

#include "GuiReportSink.h"
#include "GuiTestSupport.h"
#include "ImageList16.h"
#include "Messages.h"
#include "OpenDialog.h"
#include "zxMedia.h"

using namespace guitest;
using imagebuilders::DiskImageBuilder;
using imagebuilders::TempDir;

// Each slot drives one GUI part through its public calls and checks what comes out; the last one
// takes apart a whole window. QtTest calls initTestCase once before the rest, and a slot whose
// name ends in _data fills the rows for the slot of the same name without that ending, which then
// runs once per row. The cases hand no data to each other, but the message hook and the
// application's event filter are global, so a case that sets one takes it away again before its
// checks can return early.
class WindowParts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { useTestSettings(); }

    // The windows column picks the path rules. It matters only for a mask that is exactly *.*,
    // which turns into * under POSIX rules, where *.* would miss names without a dot, and stays as
    // it is under Windows rules.
    void dialogFilterInQtsForm_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("windows");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one pair") << "Tapes|*.tap" << false << "Tapes (*.tap)";
        QTest::newRow("masks joined by semicolons") << "Any|*.fdi;*.trd" << false << "Any (*.fdi *.trd)";
        // The dialog hides the last parentheses, so a label that shows masks itself keeps them.
        QTest::newRow("label that shows its masks, POSIX") << "Any files (*.*)|*.*" << false << "Any files (*.*) (*)";
        QTest::newRow("label that shows its masks, Windows")
            << "Any files (*.*)|*.*" << true << "Any files (*.*) (*.*)";
        // Replacing the text *.* wherever it occurs would also turn a*.* into a*. The expected
        // result keeps a*.*, so the comparison has to be made on each mask after the split at the
        // semicolons.
        QTest::newRow("only a whole *.* becomes *") << "Some|*.*;a*.*" << false << "Some (* a*.*)";
        // Labels and masks alternate between the bars, so four fields make two entries, joined by
        // the ;; that QFileDialog expects between filters.
        QTest::newRow("two pairs") << "A|*.a|B|*.b" << false << "A (*.a);;B (*.b)";
    }
    void dialogFilterInQtsForm()
    {
        QFETCH(QString, filter);
        QFETCH(bool, windows);
        QFETCH(QString, expected);
        QCOMPARE(Unit1::qtFileDialogFilter(filter.toStdString(),
                                           windows ? veltrane::PathRules::Windows : veltrane::PathRules::Posix),
                 expected);
    }

    // The real dialog: its labels are the formats' own texts, the first one chosen, and "Any
    // files (*.*)" lists every file of the folder, the names without an extension among them.
    void openDialogShowsTheLabelsAndAnyFilesListsEveryName()
    {
        TempDir dir;
        for (const char* name : {"game", "game.trd", "notes.txt"})
            dir.write(name, Bytes(4, 0));
        Unit1::TOpenDialog open;
        open.title = QStringLiteral("Open ZX media");
        open.filter = Unit1::qtFileDialogFilter(zxMedia::OpenDialogFilter());
        const std::unique_ptr<QFileDialog> dialog = open.createDialog(nullptr);
        // The checks below look up child widgets by object name, and those belong to Qt's own
        // dialog, not to a native one. The option has to be set before the dialog is shown.
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setDirectory(QString::fromStdString(dir.path()));
        dialog->show();

        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        QVERIFY(types);
        QStringList labels;
        for (int i = 0; i < types->count(); ++i)
            labels << types->itemText(i);
        // The middle labels come from the format table, so a format added there is expected here
        // in the same place without a change to this test.
        QStringList expected{QStringLiteral("Any supported formats")};
        for (const auto& format : zxMedia::Formats)
            expected << QString::fromLatin1(format.description);
        expected << QStringLiteral("Any files (*.*)");
        QCOMPARE(labels, expected);
        QCOMPARE(types->currentIndex(), 0);

        auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
        QVERIFY(list);
        // Reads the names a user could pick at this moment: rows that are hidden or greyed out are
        // left out, and sorting makes the result independent of the view's order. It is called
        // again on every retry below.
        const auto shown = [&] {
            QStringList names;
            const QModelIndex root = list->rootIndex();
            for (int r = 0; r < list->model()->rowCount(root); ++r) {
                const QModelIndex index = list->model()->index(r, 0, root);
                if (!list->isRowHidden(r) && (list->model()->flags(index) & Qt::ItemIsEnabled))
                    names << index.data().toString();
            }
            names.sort();
            return names;
        };
        // The file system model fills the folder in the background, so the list is polled. Of the
        // three files only game.trd matches a supported mask.
        QTRY_COMPARE(shown(), QStringList{QStringLiteral("game.trd")});
        // A key press makes the combo box emit activated, which a call to setCurrentIndex would
        // not do.
        QTest::keyClick(types, Qt::Key_End); // the last entry, chosen as a user would
        QCOMPARE(types->currentIndex(), types->count() - 1);
        QTRY_COMPARE(shown(),
                     (QStringList{QStringLiteral("game"), QStringLiteral("game.trd"), QStringLiteral("notes.txt")}));
    }

    void dialogFilterOfTheFormats()
    {
        const QString filter = Unit1::qtFileDialogFilter(zxMedia::OpenDialogFilter());
        const QStringList entries = filter.split(QStringLiteral(";;"));
        // Six entries are the combined one, four formats and "Any files". A new format changes
        // this count, the combined mask list and possibly the indexes below.
        QCOMPARE(entries.size(), 6);
        QCOMPARE(entries.first(), QStringLiteral("Any supported formats (*.fdi *.trd *.tap *.spc)"));
        QCOMPARE(entries[1], QString::fromLatin1(zxMedia::FdiDescription) + QStringLiteral(" (*.fdi)"));
        QCOMPARE(entries[4], QString::fromLatin1(zxMedia::SpcDescription) + QStringLiteral(" (*.spc)"));
    }

    void imageListCutsWideBitmapsAndRefusesSmallOnes()
    {
        Unit1::TImageList list;
        QImage wide(48, 16, QImage::Format_RGB32);
        wide.fill(Qt::red);
        // A bitmap 48 pixels wide is cut into 48 / 16 = 3 images. The return value is the index of
        // the first one added, so this call gives 0 and the next gives 3.
        QCOMPARE(list.addMasked(wide, qRgb(0, 0, 0)), 0);
        QCOMPARE(list.count(), 3);
        QImage one(16, 16, QImage::Format_RGB32);
        one.fill(Qt::blue);
        // The mask colour equals the fill, so the whole image becomes transparent: alpha 0 at its
        // middle, while the red image, masked with black, keeps 255.
        QCOMPARE(list.addMasked(one, qRgb(0, 0, 255)), 3);
        QCOMPARE(qAlpha(list.image(3).pixel(8, 8)), 0);
        QCOMPARE(qAlpha(list.image(0).pixel(8, 8)), 255);
        // One pixel short of a full image. The refused bitmap must leave the list as it was, so
        // the count stays at 3 + 1 = 4.
        QImage small(15, 16, QImage::Format_RGB32);
        QVERIFY_THROWS_EXCEPTION(Unit1::ImageListError, list.addMasked(small, 0));
        QCOMPARE(list.count(), 4);
    }

    void reportSinkShowsTheKindAndTheHostText()
    {
        std::vector<Message> shown;
        Unit1::setMessageHook([&](Unit1::MessageKind kind, const QString& text) { shown.push_back({kind, text}); });
        Unit1::GuiReportSink sink;
        // The bytes E2 82 AC are UTF-8 for U+20AC. The carriage returns reach the hook unchanged;
        // turning them into line breaks is a separate step, tested in the next case.
        sink.report({veltrane::DialogType::Warning, "a\r\rb \xE2\x82\xAC"});
        sink.report({veltrane::DialogType::Error, "c"});
        // The hook refers to a local vector, and a failing QCOMPARE returns at once, so the hook
        // is removed before the first check.
        Unit1::setMessageHook({});
        QCOMPARE(shown.size(), std::size_t(2));
        QCOMPARE(shown[0].kind, Unit1::MessageKind::Warning);
        QCOMPARE(shown[0].text, QStringLiteral("a\r\rb \u20AC"));
        QCOMPARE(shown[1].kind, Unit1::MessageKind::Error);
    }

    void carriageReturnsShowAsLineBreaks()
    {
        QCOMPARE(Unit1::messageTextForDisplay(QStringLiteral("Message ID: #001\r\rCauson: x.")),
                 QStringLiteral("Message ID: #001\n\nCauson: x."));
        // The pair counts as one break, whereas two carriage returns in a row give two.
        QCOMPARE(Unit1::messageTextForDisplay(QStringLiteral("a\r\nb")), QStringLiteral("a\nb"));
    }

    void queuedAnswersStandInForTheDialog()
    {
        Unit1::TOpenDialog dialog;
        {
            Unit1::QueuedOpenDialogAnswers answers;
            // Answers are used in the order they were queued: first the path, then the cancel.
            answers.choose(QStringLiteral("/x/a.trd"));
            answers.cancel();
            QVERIFY(dialog.execute(nullptr));
            QCOMPARE(dialog.fileName, QStringLiteral("/x/a.trd"));
            QVERIFY(!dialog.execute(nullptr));
            QVERIFY(!dialog.execute(nullptr)); // used up: cancels
            // Counts the times a dialog was asked for, not the answers queued: two answers and one
            // call on the empty queue make 3.
            QCOMPARE(answers.offered(), 3);
        }
    }

    // Regression: destroying a shown window with an image painted the header from pictures
    // that had already been freed. The table, its model and the status bar go with the window,
    // and nothing of it is painted while it goes.
    void destroyingAShownWindowPaintsNothingFreed()
    {
        TempDir dir;
        const QString disk = writeFile(dir, "d.trd", DiskImageBuilder().addFile("a", 'B', 0, 1, 1).trd());
        TestWindow form({disk});
        QVERIFY(form.showExposed());
        form->SortbyName1Click(); // an arrow on the header, drawn from the window's image list
        listView(*form)->selectRow(0);
        // Lets the event loop deliver the repaints that the sort and the selection have queued, so
        // they are not pending when the counting starts.
        QTest::qWait(10);
        // A QPointer turns null when its object is deleted, so the checks after destroy() can tell
        // that without touching freed memory.
        const QPointer<QObject> view = listView(*form);
        const QPointer<QObject> model = catalogueModel(*form);
        const QPointer<QObject> bar = statusBar(*form);

        PaintCounter paints;
        qApp->installEventFilter(&paints);
        // repaint() paints at once, without the event loop. Without this proof that the filter
        // works, a count of 0 after destroy() would mean nothing.
        statusBar(*form)->repaint(); // the counter sees what is painted
        QVERIFY(paints.count > 0);
        paints.count = 0;
        form.destroy();
        qApp->removeEventFilter(&paints);
        QCOMPARE(paints.count, 0);
        QVERIFY(view.isNull());
        QVERIFY(model.isNull());
        QVERIFY(bar.isNull());
        QVERIFY(form.capture().reportTexts().isEmpty());
        QVERIFY(form.capture().messages().empty());
    }

private:
    // Counts the paint events that reach any widget.
    struct PaintCounter : QObject {
        int count = 0;
        // Installed on the application, the filter sees the events of every object in the GUI
        // thread. The widget test leaves out paint events sent to other objects, and returning
        // false lets each event go on to its target.
        bool eventFilter(QObject* target, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && target->isWidgetType())
                ++count;
            return false;
        }
    };
};

QTEST_MAIN(WindowParts)
#include "tst_window_parts.moc"
