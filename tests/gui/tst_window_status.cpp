// The status bar: panel texts, the selection sums, the panel widths, the lamps and the clicks.
#include <QStandardPaths>
#include <QTableView>
#include <QtTest>

#include "CatalogueModel.h"
#include "GuiTestSupport.h"
#include "Utilities.h"
#include "zxMedia.h"

using namespace guitest;
using imagebuilders::DiskImageBuilder;
using imagebuilders::TapeBuilder;
using imagebuilders::TempDir;

namespace {

// Opens real windows on small images built in a temporary folder, then compares what the status
// bar shows with sums worked out apart from it. Texts and widths are read from the bar itself,
// lamps are compared by pixel in a grabbed picture, and clicks are sent as mouse events whose
// effects are counted. Window internals are reached through Access and the window's messages
// through its capture. The properties hook is set before a test and cleared after it, and its
// counter is the state the tests share.
QString size(double bytes) { return QString::fromStdString(Utilities::FormatByteSize(bytes)); }

// Both corners are in column 0 and the Rows flag widens them to full rows. Both ends are included,
// and ClearAndSelect drops any earlier selection in the same call, so the view sees a single
// change.
void selectRows(QTableView* view, int first, int last)
{
    const QModelIndex top = view->model()->index(first, 0);
    const QModelIndex bottom = view->model()->index(last, 0);
    view->selectionModel()->select(QItemSelection(top, bottom),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// An opaque pixel of the picture, so that the test compares what is really drawn.
QPoint opaquePixel(const QImage& picture)
{
    // The scan starts at the centre and covers the lower right quarter; a picture with no opaque
    // pixel there gives (-1, -1).
    for (int y = picture.height() / 2; y < picture.height(); ++y) {
        for (int x = picture.width() / 2; x < picture.width(); ++x) {
            // A partly transparent pixel would be blended with the bar's background, and its
            // colour would no longer match the picture.
            if (qAlpha(picture.pixel(x, y)) == 255)
                return {x, y};
        }
    }
    return {-1, -1};
}

// fromRight is the distance from the bar's right edge to the picture's left edge, and the
// picture's top is taken to be 4 pixels down. With a bar 599 wide and fromRight 32, the picture
// starts at x = 567.
bool lampDrawnAt(const Unit1::TForm1& form, int fromRight, int lamp)
{
    const QImage shot = statusBar(form)->grab().toImage();
    const QImage picture = Access::pictures(form).StatusLamps[static_cast<std::size_t>(lamp)].toImage();
    const QPoint p = opaquePixel(picture);
    // Without an opaque pixel there is nothing to compare, so the check fails instead of reading
    // outside the picture.
    if (p.x() < 0)
        return false;
    const int x = shot.width() - fromRight + p.x();
    return QColor(shot.pixel(x, 4 + p.y())) == QColor(picture.pixel(p));
}

} // namespace

class WindowStatus : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests, so the settings are in place before the first window is created.
    void initTestCase() { useTestSettings(); }

    void init()
    {
        // QtTest runs init before every data row on the same object, so the count has to start
        // again from zero here.
        Access::setPropertiesDialogHook([this](QWidget*) { ++m_propertiesShown; });
        m_propertiesShown = 0;
    }

    // The hook captures this object, so an empty one replaces it once the test is over.
    void cleanup() { Access::setPropertiesDialogHook({}); }

    void diskSummariesAndSelectionSums()
    {
        TempDir dir;
        const QString path = writeFile(dir, "d.trd",
                                       DiskImageBuilder()
                                           .addFile("a", 'B', 0, 700, 3)
                                           .addFile("b", 'C', 0, 10, 1)
                                           .addFile("c", 'D', 0, 10, 2)
                                           .trd());
        TestWindow form({path});
        const auto& bar = *statusBar(*form);
        QCOMPARE(bar.panelText(1),
                 QStringLiteral("Total 3 files / Media size ") + size(form.media().FileInfo.FileSize));
        // Zero takes the plural "files"; one selected row below takes the singular.
        QCOMPARE(bar.panelText(0), QStringLiteral("Selected 0 files, ") + size(0));
        listView(*form)->selectRow(0);
        QCOMPARE(bar.panelText(0),
                 QStringLiteral("Selected 1 file, ") + size(zxMedia::FileOccupiedSize(form.media(), 0)));
        // Row 0 is selected again along with row 1, so the sum must be rebuilt for two files and
        // not added to the previous one.
        selectRows(listView(*form), 0, 1);
        QCOMPARE(bar.panelText(0),
                 QStringLiteral("Selected 2 files, ") +
                     size(zxMedia::FileOccupiedSize(form.media(), 0) + zxMedia::FileOccupiedSize(form.media(), 1)));
    }

    void tapeSelectionCountsHeadersOnlyWithTheOption_data()
    {
        QTest::addColumn<bool>("headers");
        QTest::addColumn<bool>("sorted");
        QTest::addColumn<double>("sum");
        // The tape holds a header and 100 data bytes. The header adds 17 when the option is on,
        // hence 117.
        QTest::newRow("data only") << false << false << 100.0;
        QTest::newRow("with headers") << true << false << 117.0;
        // Sorting puts the data block in row 0, so a sum that took the row number for the block
        // number could count the wrong block.
        QTest::newRow("data only, data block first") << false << true << 100.0;
        QTest::newRow("with headers, data block first") << true << true << 117.0;
    }
    void tapeSelectionCountsHeadersOnlyWithTheOption()
    {
        QFETCH(bool, headers);
        QFETCH(bool, sorted);
        QFETCH(double, sum);
        TempDir dir;
        const QString path = writeFile(dir, "t.tap", TapeBuilder().header(3, "code", 100, 32768, 0).data(100).tap());
        TestWindow form({path});
        QCOMPARE(statusBar(*form)->panelText(1),
                 QStringLiteral("Total 1 file / 2 blocks / Media size ") + size(form.media().FileInfo.FileSize));
        QCOMPARE(statusBar(*form)->panelText(0), QStringLiteral("Selected 0 blocks, ") + size(0));
        // The click turns the option on, so the rows without headers rely on it being off in a new
        // window.
        if (headers)
            form->VarOptionsSubMenuItem1Click();
        if (sorted)
            form->SortbyName1Click(); // the nameless data block comes first
        listView(*form)->selectAll();
        // Both blocks are counted in the text even when the header adds nothing to the size.
        QCOMPARE(statusBar(*form)->panelText(0), QStringLiteral("Selected 2 blocks, ") + size(sum));
    }

    void emptyMediaSayNoFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("summary");
        // A file is added but the declared total is set to zero, and the window is expected to go
        // by the declared total.
        const Bytes disk = DiskImageBuilder().addFile("a", 'B', 0, 1, 1).filesTotal(0).trd();
        // The size is passed explicitly because the image contains zero bytes, which would
        // otherwise end the array early.
        QTest::newRow("disk declaring no files")
            << "e.trd" << QByteArray(reinterpret_cast<const char*>(disk.data()), qsizetype(disk.size()))
            << "No files - Disk is empty";
        QTest::newRow("empty tape file") << "e.tap" << QByteArray() << "No files - Clear tape";
    }
    void emptyMediaSayNoFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, summary);
        TempDir dir;
        const QString path = writeFile(dir, name.toStdString(), Bytes(bytes.begin(), bytes.end()));
        TestWindow form({path});
        // An empty medium counts as opened, not as a failed start.
        QVERIFY(!form->startupFailed());
        QCOMPARE(statusBar(*form)->panelText(1), summary);
        QCOMPARE(catalogueModel(*form)->rowCount(), 0);
        // The columns stay even when there are no rows.
        QCOMPARE(catalogueModel(*form)->columnCount(), 6);
    }

    // A range of rows is one selection change and one summary, not one per row.
    void rangeSelectionWorksTheSummaryOutOnce()
    {
        TempDir dir;
        TapeBuilder tape;
        for (int i = 0; i < 200; ++i)
            tape.data(10);
        const QString path = writeFile(dir, "r.tap", tape.tap());
        TestWindow form({path});
        // Opening the window may already have worked out a summary, so the counts below are
        // relative to this one.
        const int before = Access::selectionSummaryCount(*form);
        selectRows(listView(*form), 10, 149);
        QCOMPARE(Access::selectionSummaryCount(*form), before + 1);
        // Rows 10 to 149 inclusive are 140 blocks of 10 bytes, 1400 in all.
        QCOMPARE(statusBar(*form)->panelText(0), QStringLiteral("Selected 140 blocks, ") + size(140 * 10));
        listView(*form)->selectAll();
        QCOMPARE(Access::selectionSummaryCount(*form), before + 2);
    }

    void panelsFollowTheWindowWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("panel");
        // The lamps panel takes 57 and the other two share the rest in whole pixels: 600 - 57 =
        // 543 gives 271, 599 gives 542 / 2 = 271, and 420 gives 363 / 2 = 181.
        QTest::newRow("600") << 600 << 271;
        QTest::newRow("599") << 599 << 271;
        QTest::newRow("420") << 420 << 181;
    }
    void panelsFollowTheWindowWidth()
    {
        QFETCH(int, width);
        QFETCH(int, panel);
        TestWindow form;
        QVERIFY(form.showExposed());
        form->resize(width, 400);
        // The resize may arrive through the event loop, so the width is awaited before the panels
        // are measured.
        QTRY_COMPARE(statusBar(*form)->width(), width);
        QCOMPARE(statusBar(*form)->height(), 21);
        QCOMPARE(statusBar(*form)->panelWidth(2), 57);
        QCOMPARE(statusBar(*form)->panelWidth(0), panel);
        QCOMPARE(statusBar(*form)->panelWidth(1), panel);
    }

    void lampsAreDrawnInTheirPlaces()
    {
        TempDir dir;
        const QString good = writeFile(dir, "g.trd", DiskImageBuilder().addFile("a", 'B', 0, 1, 1).trd());
        TestWindow form({good});
        QVERIFY(form.showExposed());
        // Idle: grey on the right, green on the left.
        QVERIFY(lampDrawnAt(*form, 32, 0));
        // Picture 0 is the grey lamp, 1 the red and 2 the green.
        QVERIFY(lampDrawnAt(*form, 52, 2));
        QVERIFY(!form->OpenImage(QString::fromStdString(dir.file("missing.trd"))));
        // Busy after a failed open: red on the right, grey on the left.
        QVERIFY(lampDrawnAt(*form, 32, 1));
        QVERIFY(lampDrawnAt(*form, 52, 0));
    }

    // Strict bounds with the +6 and -3 margins of each panel.
    void clicksOnThePanels_data()
    {
        QTest::addColumn<bool>("imageOpen");
        QTest::addColumn<int>("offset"); // from the left of panel 1 (negative: inside panel 0)
        QTest::addColumn<int>("properties");
        QTest::addColumn<int>("lampsMessages");
        QTest::newRow("panel 0") << true << -100 << 0 << 0;
        // Panel 1 starts at x = 271, so offset 6 clicks at 277, on the bound itself, and offset 7
        // at 278 is the first inside.
        QTest::newRow("panel 1 left margin") << true << 6 << 0 << 0;
        QTest::newRow("panel 1 inside") << true << 7 << 1 << 0;
        // The click lands at 271 + 274 = 545 and must give neither the properties nor the lamps
        // message.
        QTest::newRow("panel 1 right margin") << true << 271 + 3 << 0 << 0;
        QTest::newRow("panel 1 without an image") << false << 50 << 0 << 0;
        QTest::newRow("lamps") << true << 271 + 20 << 0 << 1;
        // The lamps message does not depend on an open image, unlike the properties.
        QTest::newRow("lamps without an image") << false << 271 + 20 << 0 << 1;
    }
    void clicksOnThePanels()
    {
        QFETCH(bool, imageOpen);
        QFETCH(int, offset);
        QFETCH(int, properties);
        QFETCH(int, lampsMessages);
        TempDir dir;
        const QString good = writeFile(dir, "g.trd", DiskImageBuilder().addFile("a", 'B', 0, 1, 1).trd());
        TestWindow form(imageOpen ? QStringList{good} : QStringList{});
        QVERIFY(form.showExposed());
        // The offsets assume panels 271 wide, which this width gives.
        form->resize(599, 400);
        QTRY_COMPARE(statusBar(*form)->width(), 599);
        QTest::mouseClick(statusBar(*form), Qt::LeftButton, {}, QPoint(271 + offset, 10));
        QCOMPARE(m_propertiesShown, properties);
        // This also shows that opening the good image raised no message of its own.
        QCOMPARE(int(form.capture().messages().size()), lampsMessages);
        if (lampsMessages) {
            QCOMPARE(form.capture().messages()[0].kind, Unit1::MessageKind::Information);
            QCOMPARE(
                form.capture().messages()[0].text,
                QStringLiteral("The red light on the right of the Veltrane status line is on when veltrane is busy.\r"
                               "The green light is on when Veltrane is not busy."));
        }
    }

    void actionsItemShowsTheProperties()
    {
        TempDir dir;
        const QString good = writeFile(dir, "g.trd", DiskImageBuilder().addFile("a", 'B', 0, 1, 1).trd());
        TestWindow form({good});
        // The action is found by its object name, so a renamed action must be renamed here too.
        form->findChild<QAction*>(QStringLiteral("ActionsMenuItem1"))->trigger();
        QCOMPARE(m_propertiesShown, 1);
    }

private:
    int m_propertiesShown = 0;
};

// The class is declared in a source file, so its generated moc code has to be included at the end.
QTEST_MAIN(WindowStatus)
#include "tst_window_status.moc"
