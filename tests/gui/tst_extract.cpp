// Taking records out in the window, on the real widgets: Extract... in the table's context menu
// (its dialog, the choice kept, the question before replacing, the progress that cancels, the
// summary), Save... in the viewer, and the files a drag of rows carries.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <functional>
#include <memory>

#include "Forms.h"
#include "GuiTestSupport.h"
#include "RecordContent.h"
#include "Unit1Extract.h"
#include "Viewer.h"

using namespace guitest;
using imagebuilders::DiskImageBuilder;
using imagebuilders::TapeBuilder;
using imagebuilders::TempDir;
using imagebuilders::TzxBuilder;

namespace {

// Steps of 3 modulo 256, so the pattern repeats only after 256 bytes and a shifted copy is
// noticed. The salt sets the first byte: numbered(300, 1) starts 1, 4, 7.
Bytes numbered(std::size_t count, unsigned salt = 0)
{
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 3 + salt) & 0xFF);
    return bytes;
}

// A file that cannot be opened gives no bytes, so a comparison with real content fails instead of
// stopping the test.
Bytes fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = file.readAll();
    return Bytes(all.begin(), all.end());
}

// Hidden files are included, so leftovers with a leading dot are seen. Sorted by name, which is
// why the expected lists differ from the order of the rows.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Fills the Extract dialog and presses Extract.
std::shared_ptr<bool> answerExtract(const QString& folder, extraction::Form form)
{
    // The values are captured by copy, because the function runs later, inside the dialog's event
    // loop, when this call has long returned.
    return whenShown(QStringLiteral("ExtractDialog"), [folder, form](QWidget* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("ExtractFolderEdit"))->setText(folder);
        auto* forms = dialog->findChild<QComboBox*>(QStringLiteral("ExtractFormBox"));
        forms->setCurrentIndex(forms->findData(static_cast<int>(form)));
        // The click comes last, as it ends the dialog.
        dialog->findChild<QDialogButtonBox*>(QStringLiteral("ExtractButtons"))->button(QDialogButtonBox::Ok)->click();
    });
}

// The button is given by its object name, not its caption: CancelButton, KeepButton or
// ReplaceButton. The question comes up while the extraction runs, so this too must be armed before
// the item is triggered.
std::shared_ptr<bool> answerReplace(const char* button)
{
    const QString name = QString::fromLatin1(button);
    return whenShown(QStringLiteral("ReplaceQuestion"),
                     [name](QWidget* box) { box->findChild<QPushButton*>(name)->click(); });
}

void selectAll(const Unit1::TForm1& form)
{
    listView(form)->setFocus();
    listView(form)->selectAll();
}

// The table's context menu item, as a right click on the first row shows it.
QAction* extractItem(const Unit1::TForm1& form)
{
    QTableView* view = listView(form);
    // The centre of the second column in the first row, in viewport coordinates; the event needs
    // the same point in screen coordinates as well.
    const QPoint at = view->visualRect(catalogueModel(form)->index(0, 1)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
    QMenu* menu = nullptr;
    if (!QTest::qWaitFor([&] {
            // A menu from an earlier right click may still be a child of the table, so only one
            // that is visible counts.
            for (QMenu* shown : view->findChildren<QMenu*>(QStringLiteral("ListView1PopupMenu"))) {
                if (shown->isVisible())
                    menu = shown;
            }
            return menu != nullptr;
        }))
        return nullptr;
    for (QAction* item : menu->actions()) {
        if (item->objectName() == QLatin1String("ExtractRowsItem1")) {
            // Closed before the item is handed out, so no popup is open when the caller triggers
            // it and the dialog appears.
            menu->close();
            return item;
        }
    }
    return nullptr;
}

// Three disk files: a program, a screen and a code file.
Bytes threeFiles()
{
    // The files become rows 0, 1 and 2 in this order, and later tests address them by those
    // numbers. The screen has the full 6912 bytes of a Spectrum picture, 6144 of pixels and 768 of
    // attributes. The code file's 300 bytes do not fill their second 256-byte sector, which makes
    // the rounding in Hobeta files visible.
    const Bytes program = imagebuilders::basicLine(10, "\xF5\"hi\"");
    return DiskImageBuilder()
        .addFileData("boot", 'B', static_cast<std::uint16_t>(program.size()),
                     static_cast<std::uint16_t>(program.size()), imagebuilders::trDosBasic(program, 10))
        .addFileData("screen", 'C', 16384, 6912, numbered(6912))
        .addFileData("code", 'C', 32768, 300, numbered(300, 1))
        .trd();
}

// Without a message the text is empty, so a comparison fails cleanly instead of reading the back
// of an empty list.
QString lastMessage(TestWindow& form)
{
    const auto& messages = form.capture().messages();
    return messages.empty() ? QString() : messages.back().text;
}

} // namespace

// Qt Test runs each private slot as a test of its own. The extraction tests share one pattern:
// open a window on an image made on the spot, select rows, arm the answers to the dialogs, then
// trigger the item. The trigger returns only when the dialogs are done, so files, messages and
// flags can be checked directly after it.
class ExtractTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests, so the settings already point to the private folder when the
    // first window is created.
    void initTestCase() { useTestSettings(); }

    // The selected rows, one file each in the folder and form chosen; the choice is offered again.
    void extractWritesOneFilePerSelectedRecord()
    {
        TempDir dir;
        TestWindow form({writeFile(dir, "three.trd", threeFiles())});
        QVERIFY(form.showActive());
        selectAll(*form);
        QAction* item = extractItem(*form);
        QVERIFY(item);
        QVERIFY(item->isEnabled());
        TempDir out;
        const QString folder = QString::fromStdString(out.path());
        // Armed before the trigger, which blocks while the dialog is open. The flag is checked
        // afterwards, since without it a dialog that never came would look like a failed
        // extraction.
        const auto answered = answerExtract(folder, extraction::Form::Hobeta);
        item->trigger();
        QVERIFY(*answered);
        QCOMPARE(entriesOf(folder),
                 (QStringList{QStringLiteral("boot.$B"), QStringLiteral("code.$C"), QStringLiteral("screen.$C")}));
        // A Hobeta file is a 17-byte header followed by whole sectors: 300 bytes round up to two
        // of 256, so 529 in all.
        QCOMPARE(fileBytes(folder + QStringLiteral("/code.$C")).size(), std::size_t{17 + 2 * 256});
        QCOMPARE(form.capture().messages().back().kind, Unit1::MessageKind::Information);
        QCOMPARE(lastMessage(form), QStringLiteral("Extracted 3 files into %1.").arg(folder));

        // The dialog offers the last folder and form; cancelled, it writes nothing.
        QString offeredFolder;
        int offeredForm = -1;
        // The locals are captured by reference and filled while trigger() below is still running.
        const auto cancelled = whenShown(QStringLiteral("ExtractDialog"), [&](QWidget* dialog) {
            offeredFolder = dialog->findChild<QLineEdit*>(QStringLiteral("ExtractFolderEdit"))->text();
            offeredForm = dialog->findChild<QComboBox*>(QStringLiteral("ExtractFormBox"))->currentData().toInt();
            dialog->findChild<QDialogButtonBox*>(QStringLiteral("ExtractButtons"))
                ->button(QDialogButtonBox::Cancel)
                ->click();
        });
        item->trigger();
        QVERIFY(*cancelled);
        // The folder and form of the first run come back although the dialog was opened anew.
        QCOMPARE(offeredFolder, folder);
        QCOMPARE(offeredForm, static_cast<int>(extraction::Form::Hobeta));
        // Still the one message of the first run: a cancelled dialog gives no summary.
        QCOMPARE(form.capture().messages().size(), std::size_t{1});
        QVERIFY(form.capture().reportTexts().isEmpty());
    }

    // A TZX text has nothing to take out: skipped, and the summary says so.
    void rowsWithoutBytesAreSkippedAndSaid()
    {
        TempDir dir;
        TzxBuilder tzx;
        // Three rows: the text, the header block of the file and its data block. The last two give
        // a file each.
        tzx.text("Side A").tape(TapeBuilder().file("prog", 20));
        TestWindow form({writeFile(dir, "side.tzx", tzx.tzx())});
        QVERIFY(form.showActive());
        selectAll(*form);
        TempDir out;
        const QString folder = QString::fromStdString(out.path());
        const auto answered = answerExtract(folder, extraction::Form::Raw);
        extractItem(*form)->trigger();
        QVERIFY(*answered);
        // Taken raw, header and data are separate files that share a base name and differ in the
        // extension.
        QCOMPARE(entriesOf(folder), (QStringList{QStringLiteral("prog.dat"), QStringLiteral("prog.hdr")}));
        QCOMPARE(lastMessage(form),
                 QStringLiteral("Extracted 2 files into %1.\rSkipped 1 row without bytes to take out.").arg(folder));
    }

    // Files that are there are replaced only when the question says so; kept, the others are
    // still written.
    void existingFilesAreReplacedOnlyWhenTheQuestionSaysSo()
    {
        TempDir dir;
        TestWindow form({writeFile(dir, "three.trd", threeFiles())});
        QVERIFY(form.showActive());
        selectAll(*form);
        TempDir out;
        const QString folder = QString::fromStdString(out.path());
        // Three bytes that differ from the real code file in length and content, so it is plain
        // later which of the two is there.
        out.write("code.C", {1, 2, 3});

        // Both answers are armed together, because the question follows the dialog within the same
        // trigger. Each timer waits for its own window name.
        auto answered = answerExtract(folder, extraction::Form::Raw);
        auto asked = answerReplace("CancelButton");
        extractItem(*form)->trigger();
        QVERIFY(*answered && *asked);
        // Cancel at the question gives up the whole run: boot and screen, which were in nobody's
        // way, are not written either, and no summary comes.
        QCOMPARE(entriesOf(folder), QStringList{QStringLiteral("code.C")});
        QVERIFY(form.capture().messages().empty());

        answered = answerExtract(folder, extraction::Form::Raw);
        asked = answerReplace("KeepButton");
        extractItem(*form)->trigger();
        QVERIFY(*answered && *asked);
        QCOMPARE(fileBytes(folder + QStringLiteral("/code.C")), (Bytes{1, 2, 3}));
        // The kept file and the two that were free to be written.
        QCOMPARE(entriesOf(folder).size(), 3);
        QCOMPARE(lastMessage(form),
                 QStringLiteral("Extracted 2 files into %1.\rKept 1 file that was there.").arg(folder));

        // By now all three names exist, two of them from the run before. One question covers them
        // all, and replaced files count as extracted.
        answered = answerExtract(folder, extraction::Form::Raw);
        asked = answerReplace("ReplaceButton");
        extractItem(*form)->trigger();
        QVERIFY(*answered && *asked);
        QCOMPARE(fileBytes(folder + QStringLiteral("/code.C")), numbered(300, 1));
        QCOMPARE(lastMessage(form), QStringLiteral("Extracted 3 files into %1.").arg(folder));
        QVERIFY(form.capture().reportTexts().isEmpty());
    }

    // More than a few records show a progress dialog whose Cancel stops the run.
    void progressOfManyRecordsCanBeCancelled()
    {
        TempDir dir;
        TapeBuilder tape;
        // Each file makes a header block and a data block, so 20 files give the 40 records that
        // the summary counts.
        for (int i = 0; i < 20; ++i)
            tape.file("f" + std::to_string(i), 10);
        TestWindow form({writeFile(dir, "many.tap", tape.tap())});
        QVERIFY(form.showActive());
        selectAll(*form);
        TempDir out;
        const QString folder = QString::fromStdString(out.path());
        const auto answered = answerExtract(folder, extraction::Form::Raw);
        // The progress dialog is cancelled as soon as it is exposed, through the same path as its
        // button.
        const auto cancelled = whenShown(QStringLiteral("ExtractProgress"),
                                         [](QWidget* progress) { static_cast<QProgressDialog*>(progress)->cancel(); });
        extractItem(*form)->trigger();
        QVERIFY(*answered && *cancelled);
        // How far the run gets depends on timing, so only the range is fixed: at least one file,
        // but not all 40. The summary must then name exactly the number found in the folder.
        const auto written = entriesOf(folder).size();
        QVERIFY2(written >= 1 && written < 40, qPrintable(QString::number(written)));
        QVERIFY2(lastMessage(form).contains(QStringLiteral("\rCancelled after %1 of 40.").arg(written)),
                 qPrintable(lastMessage(form)));
        // The dialog has to be deleted, not just hidden, or each run would leave one behind in the
        // window.
        QVERIFY(form->findChildren<QProgressDialog*>().isEmpty());
    }

    // A record that makes no file is said in the summary, and the others are written.
    void aFailureIsSaidAndTheRestAreWritten()
    {
        TempDir dir;
        TapeBuilder tape;
        // The file makes blocks 0 and 1; the data block after it is number 2 and has no header to
        // give it a name or type.
        tape.file("prog", 20).data(30);
        TestWindow form({writeFile(dir, "lone.tap", tape.tap())});
        QVERIFY(form.showActive());
        selectAll(*form);
        TempDir out;
        const QString folder = QString::fromStdString(out.path());
        const auto answered = answerExtract(folder, extraction::Form::Hobeta);
        extractItem(*form)->trigger();
        QVERIFY(*answered);
        // In Hobeta form the header and data block of prog join into one file, so three selected
        // rows end as one file and one failure.
        QCOMPARE(entriesOf(folder), QStringList{QStringLiteral("prog.$B")});
        // A failure turns the summary from an information into a warning.
        QCOMPARE(form.capture().messages().back().kind, Unit1::MessageKind::Warning);
        // The reason follows after an empty line and begins with the record it belongs to.
        QCOMPARE(lastMessage(form), QStringLiteral("Extracted 1 file into %1.\rFailed: 1 file.\r\rblock 2: No header "
                                                   "announces block 2, so it has no TR-DOS name or type: take it raw "
                                                   "or as TAP.")
                                        .arg(folder));
    }

    // Save... (Ctrl+S) writes the view shown as text or PNG, or the raw bytes; a file that is
    // there is replaced only after the question, and the image never.
    void viewerSavesTheViewOrTheRawBytes()
    {
        TempDir dir;
        const QString image = writeFile(dir, "three.trd", threeFiles());
        TestWindow form({image});
        QVERIFY(form.showActive());
        QTableView* view = listView(*form);
        TempDir out;
        const QString folder = QString::fromStdString(out.path());
        QString answer;
        QString chosen;
        QStringList offered;
        // Stands in for the file dialog: it notes the filters offered, fills in the path and
        // returns true for accepted. It is static and refers to locals of this test, so it has to
        // be taken out again before the test ends.
        Viewer::TViewerForm::setSaveAnswerer([&](QString& path, const QStringList& filters, QString& filter) {
            offered = filters;
            path = answer;
            // Left alone when nothing is chosen, so the filter that the viewer proposes stays in
            // force.
            if (!chosen.isEmpty())
                filter = chosen;
            return true;
        });
        auto openViewer = [&](int row) {
            view->setCurrentIndex(catalogueModel(*form)->index(row, 0));
            action(*view, "ViewRecordItem1")->trigger();
            // The viewers opened before stay children of the window; the newest one is last.
            return form->findChildren<Viewer::TViewerForm*>().last();
        };

        Viewer::TViewerForm* basic = openViewer(0);
        QVERIFY(QTest::qWaitForWindowActive(basic));
        answer = folder + QStringLiteral("/boot.txt");
        // The focus can arrive a little after the window becomes active. A key sent earlier would
        // find no widget, or go to the main window.
        QTRY_VERIFY(QApplication::focusWidget() != nullptr && QApplication::focusWidget()->window() == basic);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(offered, (QStringList{QStringLiteral("UTF-8 text (*.txt)"), QStringLiteral("Raw bytes (*)")}));
        const std::string listing = content::BasicViewText(basic->record());
        // Compared byte for byte, so an added byte order mark or converted line ends would fail.
        QCOMPARE(fileBytes(answer), Bytes(listing.begin(), listing.end()));

        chosen = QStringLiteral("Raw bytes (*)");
        // It is the filter that now asks for raw bytes, in the same viewer that saved its text
        // before.
        answer = folder + QStringLiteral("/boot.B");
        action(*basic, "SaveViewItem1")->trigger();
        const extraction::ByteSpan raw = extraction::RecordRaw(basic->record());
        QCOMPARE(fileBytes(answer), Bytes(raw.data, raw.data + raw.size));

        Viewer::TViewerForm* screen = openViewer(1);
        // Back to the proposed filter, which for a screen is the picture.
        chosen.clear();
        answer = folder + QStringLiteral("/screen.png");
        action(*screen, "SaveViewItem1")->trigger();
        QCOMPARE(offered.front(), QStringLiteral("PNG picture (*.png)"));
        // The format is given explicitly, so a file of another kind would not load and its size
        // would be empty.
        const QImage picture(answer, "PNG");
        // The bare Spectrum picture, unscaled and without a border.
        QCOMPARE(picture.size(), QSize(256, 192));

        // There already: cancelled, the file stays; replaced, it takes the new bytes.
        out.write("code.txt", {1, 2, 3});
        Viewer::TViewerForm* code = openViewer(2);
        answer = folder + QStringLiteral("/code.txt");
        auto asked = answerReplace("CancelButton");
        action(*code, "SaveViewItem1")->trigger();
        QVERIFY(*asked);
        QCOMPARE(fileBytes(answer), (Bytes{1, 2, 3}));
        asked = answerReplace("ReplaceButton");
        action(*code, "SaveViewItem1")->trigger();
        QVERIFY(*asked);
        // More than the three bytes planted is enough to show that the file was replaced; its text
        // is not compared here.
        QVERIFY(fileBytes(answer).size() > 3);
        QVERIFY(form.capture().reportTexts().isEmpty());

        // The image itself, even when the question says replace.
        const Bytes before = fileBytes(image);
        answer = image;
        chosen = QStringLiteral("Raw bytes (*)");
        asked = answerReplace("ReplaceButton");
        // The question still appears, since the image is an existing file like others. The refusal
        // comes after it, from the writing, whatever the answer was.
        action(*code, "SaveViewItem1")->trigger();
        QVERIFY(*asked);
        QCOMPARE(fileBytes(image), before);
        // The list was empty just before, so this is the single report of the whole test.
        QCOMPARE(form.capture().reportTexts(),
                 QStringList{unitReport(
                     "Extract", extraction::msgIsTheImage,
                     QStringLiteral("File '%1' is the image being read, which is never written").arg(image))});
        // The answerer holds references to locals that end here, and later tests would otherwise
        // call it.
        Viewer::TViewerForm::setSaveAnswerer({});
    }

    // A drag of rows carries their text and their files (raw tape blocks, Hobeta disk files) in a
    // private folder that goes with the window; past the bound, the text alone. Copy carries text.
    void dragCarriesTheFilesBesideTheText()
    {
        TempDir dir;
        TapeBuilder tape;
        tape.file("prog", 20);
        // With prog this makes 41 files, so 82 blocks and as many rows, enough to pass the bound
        // checked below.
        for (int i = 0; i < 40; ++i)
            tape.file("f" + std::to_string(i), 4);
        // Declared outside the inner block, so the path can still be checked when the window is
        // gone.
        QString dragFolder;
        {
            TestWindow form({writeFile(dir, "drag.tap", tape.tap())});
            QVERIFY(form.showActive());
            QTableView* view = listView(*form);
            auto* model = catalogueModel(*form);
            view->selectionModel()->select(model->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
            // Select without Clear adds to the selection, so the header row and its data row are
            // both taken.
            view->selectionModel()->select(model->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
            // The caller owns the object that mimeData returns; here no drag takes it over.
            const std::unique_ptr<QMimeData> mime(model->mimeData(view->selectionModel()->selectedIndexes()));
            QVERIFY(mime->text().contains(QStringLiteral("\tFile header: Program\t")));
            QCOMPARE(mime->urls().size(), 2);
            QCOMPARE(mime->urls()[0].fileName(), QStringLiteral("prog.hdr"));
            const Bytes data = tape.blockBytes()[1];
            // A tape block starts with a flag byte and ends with a checksum. The raw file holds
            // what lies between, hence one byte less at either end.
            QCOMPARE(fileBytes(mime->urls()[1].toLocalFile()), Bytes(data.begin() + 1, data.end() - 1));
            auto* extraction = form->findChild<Unit1::TRowExtraction*>();
            QVERIFY(extraction);
            dragFolder = extraction->dragFolder();
            // The slash keeps a sibling folder whose name merely begins the same from passing.
            QVERIFY(mime->urls()[1].toLocalFile().startsWith(dragFolder + QLatin1Char('/')));
            // Neither the group nor others may read the folder: masked with those two bits,
            // nothing remains.
            QCOMPARE(QFileInfo(dragFolder).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

            selectAll(*form);
            const std::unique_ptr<QMimeData> many(model->mimeData(view->selectionModel()->selectedIndexes()));
            // Makes sure that the selection really passes the bound; if the limit were raised
            // above 82, this line would fail and not the check after it.
            QVERIFY(model->rowCount() > static_cast<int>(Unit1::TRowExtraction::DragFileLimit));
            QVERIFY(!many->hasUrls());
            // Line feeds separate the rows and none follows the last, so 82 rows have 81.
            QCOMPARE(many->text().count(QLatin1Char('\n')), model->rowCount() - 1);

            QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
            QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasUrls());
            QVERIFY(form.capture().reportTexts().isEmpty());
        }
        // The window was destroyed at the end of the block, and the folder with its files went
        // with it.
        QVERIFY(!QFileInfo::exists(dragFolder));

        // A disk's files go as Hobeta.
        TestWindow disk({writeFile(dir, "three.trd", threeFiles())});
        QVERIFY(disk.showActive());
        QTableView* view = listView(*disk);
        // Row 2 is the code file.
        view->selectionModel()->select(catalogueModel(*disk)->index(2, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        const std::unique_ptr<QMimeData> mime(
            catalogueModel(*disk)->mimeData(view->selectionModel()->selectedIndexes()));
        QCOMPARE(mime->urls().size(), 1);
        QCOMPARE(mime->urls()[0].fileName(), QStringLiteral("code.$C"));
        // Again the 17-byte header and two full sectors for 300 bytes.
        QCOMPARE(fileBytes(mime->urls()[0].toLocalFile()).size(), std::size_t{17 + 2 * 256});
    }

    // The dialog and the question as they show, into build/screenshots.
    void screenshots()
    {
        const QString folder = qEnvironmentVariable("VELTRANE_BINARY_DIR") + QStringLiteral("/screenshots");
        // Creates missing parents as well and is content when the folder exists.
        QDir().mkpath(folder);
        TempDir dir;
        TestWindow form({writeFile(dir, "three.trd", threeFiles())});
        QVERIFY(form.showActive());
        selectAll(*form);
        TempDir out;
        // Planted so that the question comes up. The dialog's form is left as offered, so this
        // depends on a disk being offered Hobeta, which names the file code.$C.
        out.write("code.$C", {1});
        bool saved = false;
        const auto dialog = whenShown(QStringLiteral("ExtractDialog"), [&](QWidget* shown) {
            shown->findChild<QLineEdit*>(QStringLiteral("ExtractFolderEdit"))
                ->setText(QString::fromStdString(out.path()));
            // The picture is taken before the click, which closes the dialog.
            saved = shown->grab().save(folder + QStringLiteral("/extract-dialog.png"));
            shown->findChild<QDialogButtonBox*>(QStringLiteral("ExtractButtons"))
                ->button(QDialogButtonBox::Ok)
                ->click();
        });
        const auto question = whenShown(QStringLiteral("ReplaceQuestion"), [&](QWidget* shown) {
            // Stays true only if both pictures were saved.
            saved = saved && shown->grab().save(folder + QStringLiteral("/extract-replace.png"));
            // Cancelled, as only the look of the question matters here.
            shown->findChild<QPushButton*>(QStringLiteral("CancelButton"))->click();
        });
        extractItem(*form)->trigger();
        QVERIFY(*dialog && *question && saved);
    }
};

// Supplies main() with an application object. The class is declared in a source file, so the
// generated code has to be included below it.
QTEST_MAIN(ExtractTest)
#include "tst_extract.moc"
