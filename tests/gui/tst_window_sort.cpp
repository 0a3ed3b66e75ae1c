// Sorting from the Sort menu and the column headers, the check marks, the arrow, catalogue
// order, and the model checked by Qt's model tester.
#include <QAbstractItemModelTester>
#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QStandardPaths>
#include <QTableView>
#include <QtTest>

#include "CatalogueModel.h"
#include "CatalogueRows.h"
#include "FrameStyle.h"
#include "GuiTestSupport.h"
#include "WindowSettings.h"

using namespace guitest;
using imagebuilders::DiskImageBuilder;
using imagebuilders::TapeBuilder;
using imagebuilders::TempDir;

namespace {

// Disk names reach the table padded with spaces to eight characters, so each is trimmed before the
// tests compare it with a plain word. The list keeps the order of the rows from top to bottom,
// which is what the sorting tests look at.
QStringList names(const Unit1::TForm1& form)
{
    QStringList result;
    for (const QString& name : columnTexts(form, 0))
        result << name.trimmed();
    return result;
}

// Four files whose every key gives a different order.
Bytes sortDisk()
{
    // After the type letter come start, size and sectors, then the position as a pair whose second
    // number counts first: Alpha (15, 0), bravo (2, 1), delta (5, 1), charlie (0, 2). Comparing
    // the first numbers alone would put charlie on top. No two files share a value in a key, so a
    // descending sort is the exact reverse of the ascending one, and the tests rely on that. Give
    // a new file values that keep both properties.
    return DiskImageBuilder()
        .addFileAt("delta", 'B', 300, 50, 3, 5, 1)
        .addFileAt("Alpha", 'C', 100, 400, 1, 15, 0)
        .addFileAt("charlie", 'D', 200, 10, 2, 0, 2)
        .addFileAt("bravo", '#', 0, 999, 4, 2, 1)
        .trd();
}

// The click lands in the middle of the section, because near its edges a header takes the mouse
// for a resize drag. It goes to the viewport, the child widget that receives a header's mouse
// events, in whose coordinates sectionViewportPosition() answers.
void clickHeader(QTableView* view, int column)
{
    QHeaderView* header = view->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

// Asks the model for the header's decoration instead of looking at painted pixels. A column
// without an arrow gives a variant that holds no pixmap, which turns into a null image, so
// isNull() means "no arrow here".
QImage headerPicture(const Unit1::TForm1& form, int column)
{
    return catalogueModel(form)->headerData(column, Qt::Horizontal, Qt::DecorationRole).value<QPixmap>().toImage();
}

// Keeps every text that the style draws, with the rectangle it is drawn in.
class RecordingFrameStyle : public Unit1::TFrameStyle {
public:
    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole role) const override
    {
        // The text is recorded as it arrives, after any shortening by the caller, and then passed
        // on, so the header is painted just as it would be without the recorder.
        drawn.emplace_back(rect, text);
        TFrameStyle::drawItemText(painter, rect, flags, palette, enabled, text, role);
    }
    // drawItemText() is const in QStyle, so the record has to be mutable to grow inside it.
    mutable std::vector<std::pair<QRect, QString>> drawn;
};

QStringList reversed(QStringList list)
{
    std::reverse(list.begin(), list.end());
    return list;
}

} // namespace

// Each test writes its own image into a temporary folder, opens it in a fresh window and sorts by
// header click, by menu action or by calling the click method directly. The results are read back
// as the sort word, the row texts, the check marks and the header pictures. In the sort word
// 0x0001 stands for catalogue order, each key from 0x0004 to 0x0100 has a bit of its own, and
// 0x0002 is added while the order is descending.
class WindowSort : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { useTestSettings(); }

    // A row with column -1 picks its key through the menu action named in item; the other rows
    // leave item empty and click the header of that column. checkIndex is the place of the key's
    // entry in the Sort submenu. The type key is left to a test of its own below, and the native
    // type is tried from the menu only.
    void eachKeySortsUpThenDownThenUp_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("checkIndex");
        QTest::addColumn<QStringList>("ascending");
        const QStringList byName{"Alpha", "bravo", "charlie", "delta"};
        QTest::newRow("name from the menu") << "SortbyName1" << -1 << 0x0004 << 0 << byName;
        QTest::newRow("name from its header") << "" << 0 << 0x0004 << 0 << byName;
        QTest::newRow("start from the menu")
            << "SortbyStart1" << -1 << 0x0010 << 2 << QStringList{"bravo", "Alpha", "charlie", "delta"};
        QTest::newRow("start from its header")
            << "" << 2 << 0x0010 << 2 << QStringList{"bravo", "Alpha", "charlie", "delta"};
        QTest::newRow("size from the menu")
            << "SortbySize1" << -1 << 0x0020 << 3 << QStringList{"charlie", "delta", "Alpha", "bravo"};
        QTest::newRow("size from its header")
            << "" << 3 << 0x0020 << 3 << QStringList{"charlie", "delta", "Alpha", "bravo"};
        QTest::newRow("position from the menu")
            << "VarSortby1" << -1 << 0x0040 << 4 << QStringList{"Alpha", "bravo", "delta", "charlie"};
        QTest::newRow("position from its header")
            << "" << 4 << 0x0040 << 4 << QStringList{"Alpha", "bravo", "delta", "charlie"};
        QTest::newRow("sectors from the menu")
            << "VarSortby2" << -1 << 0x0080 << 5 << QStringList{"Alpha", "charlie", "delta", "bravo"};
        QTest::newRow("sectors from its header")
            << "" << 5 << 0x0080 << 5 << QStringList{"Alpha", "charlie", "delta", "bravo"};
        QTest::newRow("native type from the menu")
            << "SortbyNativeFileType1" << -1 << 0x0100 << 6 << QStringList{"bravo", "delta", "Alpha", "charlie"};
    }
    void eachKeySortsUpThenDownThenUp()
    {
        QFETCH(QString, item);
        QFETCH(int, column);
        QFETCH(int, key);
        QFETCH(int, checkIndex);
        QFETCH(QStringList, ascending);
        TempDir dir;
        const QString disk = writeFile(dir, "s.trd", sortDisk());
        TestWindow form({disk});
        // Headers are clicked by position, so the window has to be on the screen and laid out
        // before the first choice.
        QVERIFY(form.showExposed());
        // The starting order is the order in which sortDisk() adds the files, which differs from
        // each order in the table. A choice that sorted nothing would therefore be noticed in the
        // first round.
        QCOMPARE(names(*form), (QStringList{"delta", "Alpha", "charlie", "bravo"}));
        const QList<QAction*> menu = action(*form, "SortSubMenuItem1")->menu()->actions();
        auto choose = [&] {
            if (column >= 0)
                clickHeader(listView(*form), column);
            else
                action(*form, item.toLatin1().constData())->trigger();
        };
        // A negative result means that the key has no column to carry an arrow. The loop over the
        // six headers then demands that all of them are bare, and the picture comparison is
        // skipped.
        const int arrowColumn = catalogue::SortArrowColumn(static_cast<std::uint16_t>(key));
        const QStringList orders[3] = {ascending, reversed(ascending), ascending};
        // Choosing the same key again flips only the descending bit. For size the words run
        // 0x0020, 0x0022, 0x0020.
        const int words[3] = {key, key | 0x0002, key};
        for (int round = 0; round < 3; ++round) {
            choose();
            QCOMPARE(int(Access::sortType(*form)), words[round]);
            QCOMPARE(names(*form), orders[round]);
            for (int i = 0; i < 8; ++i)
                QCOMPARE(menu[i]->isChecked(), i == checkIndex);
            for (int c = 0; c < 6; ++c) {
                if (c != arrowColumn)
                    QVERIFY(headerPicture(*form, c).isNull());
            }
            if (arrowColumn >= 0) {
                // Picture 9 of the image list is the arrow for ascending order, picture 10 the one
                // for descending.
                const int picture = (words[round] & 0x0002) ? 10 : 9;
                QCOMPARE(headerPicture(*form, arrowColumn), imageList(*form).pixmap(picture).toImage());
            }
        }
    }

    void typeKeySortsTheTypeColumnAsLowerCasedBytes()
    {
        TempDir dir;
        const QString disk = writeFile(dir, "s.trd", sortDisk());
        TestWindow form({disk});
        action(*form, "SortbyType1")->trigger();
        QCOMPARE(int(Access::sortType(*form)), 0x0008);
        const QStringList types = columnTexts(*form, 1);
        // Neighbours are compared pairwise, so the test needs no list of the type texts. Equal
        // neighbours are allowed, since two files may show the same type.
        for (int i = 1; i < types.size(); ++i)
            QVERIFY(types[i - 1].toLatin1().toLower() <= types[i].toLatin1().toLower());
        QVERIFY(form.showExposed());
        // The menu has already made type the active key, so this header click counts as the second
        // choice and reverses the order: 0x0008 becomes 0x000A. Menu and header thus share one
        // state.
        clickHeader(listView(*form), 1);
        QCOMPARE(int(Access::sortType(*form)), 0x000A);
        QCOMPARE(columnTexts(*form, 1), reversed(types));
    }

    void newKeyStartsAscending()
    {
        TempDir dir;
        const QString disk = writeFile(dir, "s.trd", sortDisk());
        TestWindow form({disk});
        form->SortbyName1Click();
        form->SortbyName1Click();
        // The name key is now descending, 0x0004 with 0x0002 added. The bit must not pass to the
        // next key: size has to start at 0x0020, not at 0x0022.
        QCOMPARE(int(Access::sortType(*form)), 0x0006);
        action(*form, "SortbySize1")->trigger();
        QCOMPARE(int(Access::sortType(*form)), 0x0020);
        QCOMPARE(names(*form), (QStringList{"charlie", "delta", "Alpha", "bravo"}));
    }

    void catalogueOrderRefillsOnceAndThenDoesNothing()
    {
        TempDir dir;
        const QString disk = writeFile(dir, "s.trd", sortDisk());
        TestWindow form({disk});
        form->SortbyName1Click();
        form->SortbyName1Click();
        QAction* original = action(*form, "SortbyOriginalOrder1");
        // Catalogue order replaces the whole word, so neither the name key nor its descending bit
        // is left in it.
        original->trigger();
        QCOMPARE(int(Access::sortType(*form)), 0x0001);
        QCOMPARE(names(*form), (QStringList{"delta", "Alpha", "charlie", "bravo"}));
        QVERIFY(original->isChecked());
        QVERIFY(!action(*form, "SortbyName1")->isChecked());
        for (int c = 0; c < 6; ++c)
            QVERIFY(headerPicture(*form, c).isNull());

        // Already in catalogue order: no refill, so the selection stays.
        listView(*form)->selectRow(2);
        original->trigger();
        // A checkable action outside an exclusive group flips its mark each time it is triggered,
        // so the second choice also has to be shown to leave the mark on.
        QVERIFY(original->isChecked());
        QCOMPARE(listView(*form)->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(listView(*form)->selectionModel()->selectedRows().first().row(), 2);
    }

    void selectedRowsStaySelectedThroughAReSort()
    {
        TempDir dir;
        const QString disk = writeFile(dir, "s.trd", sortDisk());
        TestWindow form({disk});
        QTableView* view = listView(*form);
        // Rows 0 and 1 are delta and Alpha in catalogue order. Sorting by size moves them to rows
        // 1 and 2, so a selection that stayed with the row numbers would end up on charlie and
        // delta.
        view->selectionModel()->select(catalogueModel(*form)->index(0, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        view->selectionModel()->select(catalogueModel(*form)->index(1, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        const QString summary = statusBar(*form)->panelText(0);
        form->SortbySize1Click();
        QStringList selected;
        for (const QModelIndex& index : view->selectionModel()->selectedRows())
            selected << index.data().toString().trimmed();
        // selectedRows() promises no order, so the names are sorted before they are compared.
        selected.sort();
        QCOMPARE(selected, (QStringList{"Alpha", "delta"}));
        QCOMPARE(statusBar(*form)->panelText(0), summary);
    }

    void sortWordCarriesOverToTheNextImage()
    {
        TempDir dir;
        const QString disk = writeFile(dir, "s.trd", sortDisk());
        const QString tape = writeFile(
            dir, "t.tap",
            TapeBuilder().header(3, "zeta", 10, 0, 0).header(3, "Eta", 10, 0, 0).header(3, "beta", 10, 0, 0).tap());
        TestWindow form({disk});
        form->SortbyName1Click();
        QVERIFY(form->OpenImage(tape));
        // The new image is sorted as it opens, with no further choice. These names also show that
        // case is ignored: by plain byte values "Eta" would come before "beta".
        QCOMPARE(names(*form), (QStringList{"beta", "Eta", "zeta"}));
        QVERIFY(action(*form, "SortbyName1")->isChecked());
        QCOMPARE(headerPicture(*form, 0), imageList(*form).pixmap(9).toImage());
    }

    void tapeSortsByItsOwnColumns()
    {
        TempDir dir;
        // Block sizes 17, 100, 17, 5; basic sizes 300, -, 7, -.
        const QString tape = writeFile(
            dir, "t.tap",
            TapeBuilder().header(0, "big", 100, 10, 300).data(100).header(0, "small", 5, 10, 7).data(5).tap());
        TestWindow form({tape});
        form->VarSortby2Click();
        // The keys that sort a disk by sectors and position sort a tape by columns 5 and 4. The
        // comparison is numeric: as text, "100" would come first and "5" last.
        QCOMPARE(columnTexts(*form, 5), (QStringList{"5", "17", "17", "100"}));
        form->VarSortby1Click();
        // The two data blocks have no basic size and take the first two rows, so mid(2) leaves the
        // two headers. As text, "300" would come before "7".
        QCOMPARE(columnTexts(*form, 4).mid(2), (QStringList{"7", "300"}));
    }

    // The submenu as it is drawn: the check mark on the active item, and nothing at all in the
    // check column of the others (no empty boxes), while every item stays a check item.
    void sortMenuMarksTheActiveItemOnly()
    {
        TempDir dir;
        TestWindow form({writeFile(dir, "sort.trd", sortDisk())});
        QVERIFY(form.showExposed());
        form->SortbySize1Click();
        QMenu* menu = action(*form, "SortSubMenuItem1")->menu();
        // popup() returns at once, where exec() would hold the test until the menu closed.
        menu->popup(form->mapToGlobal(QPoint(20, 20)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        const QImage picture = menu->grab().toImage();
        // The reference colour comes from a blank spot just inside the left edge, halfway down.
        const QRgb background = picture.pixel(1, picture.height() / 2);
        int marked = 0;
        for (QAction* item : menu->actions()) {
            QVERIFY(item->isCheckable());
            // The check column: left of the caption, inside the item's frame.
            const QRect geometry = menu->actionGeometry(item);
            // The square is as wide as it is high: an item 20 pixels high at the left edge gives x
            // from 2 to 17. One pixel that differs from the background counts as a drawn mark.
            const QRect column(geometry.left() + 2, geometry.top() + 2, geometry.height() - 4, geometry.height() - 4);
            bool drawn = false;
            for (int y = column.top(); y <= column.bottom() && !drawn; ++y) {
                for (int x = column.left(); x <= column.right() && !drawn; ++x)
                    drawn = picture.pixel(x, y) != background;
            }
            QCOMPARE(drawn, item->isChecked());
            marked += item->isChecked() ? 1 : 0;
        }
        // The comparison in the loop would also hold if no item were checked and none drawn, so
        // the count has to be tested as well.
        QCOMPARE(marked, 1);
        QVERIFY(action(*form, "SortbySize1")->isChecked());
        menu->hide();
    }

    // A column too narrow for its caption beside the arrow shows the caption cut short with an
    // ellipsis in the room the arrow leaves, rather than drawn beneath the arrow and clipped.
    void sortArrowLeavesTheCaptionUncovered_data()
    {
        QTest::addColumn<bool>("tape");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("caption");
        QTest::newRow("disk Sectors") << false << 5 << "Sectors";
        QTest::newRow("disk Position") << false << 4 << "Position";
        QTest::newRow("tape Block size") << true << 5 << "Block size";
        QTest::newRow("tape Basic size") << true << 4 << "Basic size";
    }
    void sortArrowLeavesTheCaptionUncovered()
    {
        QFETCH(bool, tape);
        QFETCH(int, column);
        QFETCH(QString, caption);
        TempDir dir;
        const Bytes image = tape ? TapeBuilder().file("prog", 10).tap() : sortDisk();
        TestWindow form({writeFile(dir, tape ? "sort.tap" : "sort.trd", image)});
        form->resize(900, 300);
        QVERIFY(form.showExposed());
        QTableView* view = listView(*form);
        clickHeader(view, column);
        clickHeader(view, column); // descending: the down arrow
        QHeaderView* header = view->horizontalHeader();
        // The recorder derives from TFrameStyle, so it stands in faithfully only if the header was
        // using that style before.
        QVERIFY(qobject_cast<Unit1::TFrameStyle*>(header->style()));

        RecordingFrameStyle recording;
        QStyle* own = header->style();
        header->setStyle(&recording);
        // setStyle() does not take ownership, and the recorder dies with this function. The guard
        // is declared after it and so runs first, also when a failed check returns early, and the
        // header never points at a destroyed style.
        const auto restore = qScopeGuard([&] { header->setStyle(own); });
        const std::size_t first = tape ? Unit1::TapeColumnsFirst : Unit1::DiskColumnsFirst;
        // Three cases: ample room, the width a new window starts with, and one far too narrow. The
        // default widths of disk and tape share one array, so the column is added to the index
        // where its group begins.
        for (const int width : {200, Unit1::DefaultColumnWidths[first + static_cast<std::size_t>(column)], 40}) {
            header->resizeSection(column, width);
            // Only the texts of the grab below may count, not those of an earlier repaint at
            // another width.
            recording.drawn.clear();
            header->grab();
            const int left = header->sectionViewportPosition(column);
            // The caption is recognised by its rectangle, which lies wholly within the section
            // under test, since its text may have been shortened.
            const auto drawn = std::find_if(recording.drawn.begin(), recording.drawn.end(), [&](const auto& text) {
                return text.first.left() > left && text.first.right() < left + width;
            });
            QVERIFY(drawn != recording.drawn.end());
            QVERIFY2(header->fontMetrics().horizontalAdvance(drawn->second) <= drawn->first.width(),
                     qPrintable(drawn->second));
            if (width == 200)
                QCOMPARE(drawn->second, caption);
            else
                QVERIFY(drawn->second.endsWith(QChar(0x2026)) || drawn->second == caption);
        }
    }

    void modelPassesQtsModelTester()
    {
        TempDir dir;
        const QString disk = writeFile(dir, "s.trd", sortDisk());
        const QString tape = writeFile(dir, "t.tap", TapeBuilder().file("one", 10).file("two", 20).tap());
        TestWindow form;
        // The tester is attached while the model is still empty and repeats its checks whenever
        // the model signals a change. From here on each step is a different kind of change: fill,
        // sort, reverse, refill, option switch, replacement by a tape, and clearing. In QtTest
        // mode a broken model rule fails this test.
        QAbstractItemModelTester tester(catalogueModel(*form), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(form->OpenImage(disk));
        listView(*form)->selectAll();
        form->SortbyName1Click();
        form->SortbyName1Click();
        form->SortbyOriginalOrder1Click();
        form->VarOptionsSubMenuItem1Click();
        QVERIFY(form->OpenImage(tape));
        form->SortbyStart1Click();
        form->CloseImageSubMenuItem1Click();
        QCOMPARE(catalogueModel(*form)->rowCount(), 0);
    }
};

// The class is declared in a source file, so its generated meta-object code has to be included
// after it. Without that the slots could not be found and the program would not link.
QTEST_MAIN(WindowSort)
#include "tst_window_sort.moc"
