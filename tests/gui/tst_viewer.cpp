// The viewer: opened from a row of ListView1 by Enter, a double click or the context menu, with
// the tabs that fit the record, the picture drawn pixel for pixel, Ctrl+C in the viewer and in the
// table, and a viewer that outlives the image it came from. Screenshots go to build/screenshots.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTextLayout>
#include <QtTest>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

#include "ContentReader.h"
#include "GuiTestSupport.h"
#include "Pictures.h"
#include "PixelView.h"
#include "Viewer.h"

using namespace guitest;
using imagebuilders::DiskImageBuilder;
using imagebuilders::TapeBuilder;
using imagebuilders::TempDir;
using Viewer::TPixelView;
using Viewer::TViewerForm;

namespace {

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

using imagebuilders::basicLine;

// A number as typed, with its hidden five-byte integer form.
std::string number(int n)
{
    return std::to_string(n) + std::string("\x0E\x00\x00", 3) + static_cast<char>(n & 0xFF) +
           static_cast<char>(n >> 8) + std::string(1, '\0');
}

// A program that shows keywords, numbers, a colour code in a string, UDGs and block graphics.
Bytes demoProgram()
{
    return basicLine(10, "\xEAVeltrane looks inside a file") +
           basicLine(20, "\xE7" + number(0) + ":\xDA" + number(0) + ":\xD9" + number(7) + ":\xFB") +
           basicLine(30, "\xEBi=" + number(1) + "\xCC" + number(7) + ":\xF5\xACi," + number(2) + ";\xD9i;\"Colour " +
                             "\x10\x02red\x10\x07 and back\": \xF3i") +
           basicLine(40, "\xF5\"UDGs \x90\x91\x92 blocks \x81\x82\x83\x8F\"") +
           basicLine(50, "\xFA\xA6=\"\"\xCB\xEC" + number(50)) +
           basicLine(60, "\xF6" + number(0) + "," + number(0) + ":\xFC" + number(255) + "," + number(175)) +
           basicLine(70, "\xF2" + number(0) + ":\xE2");
}

// Stripes of every ink on every paper, bright in the lower half, over a pattern of pixels.
Bytes stripedScreen()
{
    Bytes screen(6912, 0);
    for (int y = 0; y < 192; ++y) {
        for (int c = 0; c < 32; ++c) {
            const int offset = ((y & 0xC0) << 5) | ((y & 0x07) << 8) | ((y & 0x38) << 2) | c;
            screen[static_cast<std::size_t>(offset)] = (y % 8 < 4) ? 0xF0 : 0x3C;
        }
    }
    for (int row = 0; row < 24; ++row) {
        for (int c = 0; c < 32; ++c) {
            const int ink = c % 8;
            const int paper = (c / 8 + row) % 8;
            const int bright = row >= 12 ? 0x40 : 0;
            screen[6144 + static_cast<std::size_t>(row * 32 + c)] =
                static_cast<std::uint8_t>(bright | paper << 3 | ink);
        }
    }
    return screen;
}

// A font of the 96 characters drawn from the system's font at 8 pixels, without smoothing.
Bytes drawnFont()
{
    Bytes font(768, 0);
    QImage cell(8, 8, QImage::Format_RGB32);
    QFont face(QStringLiteral("Monospace"));
    face.setPixelSize(8);
    face.setStyleStrategy(QFont::NoAntialias);
    for (int c = 32; c < 128; ++c) {
        cell.fill(Qt::white);
        QPainter painter(&cell);
        painter.setFont(face);
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, 0, 8, 8), Qt::AlignCenter, QString(QChar(c)));
        painter.end();
        for (int y = 0; y < 8; ++y) {
            std::uint8_t bits = 0;
            for (int x = 0; x < 8; ++x)
                bits = static_cast<std::uint8_t>(bits << 1 | (qGray(cell.pixel(x, y)) < 128 ? 1 : 0));
            font[static_cast<std::size_t>((c - 32) * 8 + y)] = bits;
        }
    }
    return font;
}

// One file of every kind the viewer has a view for, and one it has none for.
DiskImageBuilder kindsDiskFiles()
{
    const Bytes program = demoProgram();
    const Bytes text = bytesOf("Line one\rLine two\r");
    return DiskImageBuilder()
        .label("VIEWER  ")
        .addFileData("demo", 'B', static_cast<std::uint16_t>(program.size()),
                     static_cast<std::uint16_t>(program.size()), imagebuilders::trDosBasic(program, 10))
        .addFileData("screen", 'C', 16384, 6912, stripedScreen())
        .addFileData("letters", 'C', 31744, 768, drawnFont())
        .addFileData("note.txt", 'C', 30000, static_cast<std::uint16_t>(text.size()), text)
        .addFileData("code", 'C', 40000, 5, Bytes{0xF3, 0xAF, 0xD3, 0xFE, 0xC9});
}

Bytes kindsDisk() { return kindsDiskFiles().trd(); }

TapeBuilder kindsTapeBlocks()
{
    const Bytes program = demoProgram();
    TapeBuilder tape;
    tape.header(0, "demo", static_cast<std::uint16_t>(program.size()), 10, static_cast<std::uint16_t>(program.size()))
        .block(0xFF, program)
        .header(3, "screen", 6912, 16384, 32768)
        .block(0xFF, stripedScreen());
    return tape;
}

Bytes kindsTape(bool wrongScreenChecksum = false)
{
    Bytes image = kindsTapeBlocks().tap();
    if (wrongScreenChecksum)
        image.back() ^= 0x01;
    return image;
}

QAction* menuItem(const QMenu& menu, const char* name)
{
    for (QAction* item : menu.actions()) {
        if (item->objectName() == QLatin1String(name))
            return item;
    }
    qFatal("no menu item %s", name);
}

QList<TViewerForm*> viewers(const Unit1::TForm1& form) { return form.findChildren<TViewerForm*>(); }

QStringList tabNames(const TViewerForm& viewer)
{
    auto* tabs = viewer.findChild<QTabWidget*>(QStringLiteral("ViewerTabs"));
    QStringList names;
    for (int i = 0; tabs && i < tabs->count(); ++i)
        names << tabs->tabText(i);
    return names;
}

QString viewText(const TViewerForm& viewer, const char* name)
{
    auto* edit = viewer.findChild<QPlainTextEdit*>(QString::fromLatin1(name));
    return edit ? edit->toPlainText() : QString();
}

QString statusText(const TViewerForm& viewer)
{
    auto* status = viewer.findChild<QLabel*>(QStringLiteral("ViewerStatus"));
    return status ? status->text() : QString();
}

void showTab(TViewerForm& viewer, const char* name)
{
    auto* tabs = viewer.findChild<QTabWidget*>(QStringLiteral("ViewerTabs"));
    tabs->setCurrentWidget(viewer.findChild<QWidget*>(QString::fromLatin1(name)));
}

// The row of the table that shows catalogue record `index`.
int rowOf(const Unit1::TForm1& form, int index)
{
    auto* model = catalogueModel(form);
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data(Unit1::CatalogueModel::CatalogueIndexRole).toInt() == index)
            return row;
    }
    return -1;
}

QPoint cellCentre(const Unit1::TForm1& form, int row)
{
    return listView(form)->visualRect(catalogueModel(form)->index(row, 1)).center();
}

// A double click as the window system delivers it: a press and release, then the double click.
void doubleClickRow(const Unit1::TForm1& form, int row)
{
    QWidget* viewport = listView(form)->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, cellCentre(form, row));
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, cellCentre(form, row));
}

// The context menu that is showing, once it shows.
QMenu* shownPopup(const QTableView& view)
{
    for (QMenu* menu : view.findChildren<QMenu*>(QStringLiteral("ListView1PopupMenu"))) {
        if (menu->isVisible())
            return menu;
    }
    return nullptr;
}

// The context menu of the table, asked for at a point of its rows' area as a right click there
// asks for it; null when it does not show.
QMenu* contextMenuAt(const QTableView& view, QPoint at)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &event);
    QMenu* menu = nullptr;
    return QTest::qWaitFor([&] { return (menu = shownPopup(view)) != nullptr; }) ? menu : nullptr;
}

} // namespace

class ViewerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        useTestSettings();
        m_screenshots = qEnvironmentVariable("VELTRANE_BINARY_DIR") + QStringLiteral("/screenshots");
        QDir().mkpath(m_screenshots);
    }

    void init() { QGuiApplication::clipboard()->clear(); }

    // Enter on the current row opens a viewer of its record; the table is sorted so that rows and
    // catalogue indices differ, and the selection stays as it was.
    void enterOpensTheCurrentRowsRecord()
    {
        TempDir dir;
        TestWindow form({writeFile(dir, "kinds.trd", kindsDisk())});
        QVERIFY(form.showActive());
        form->SortbyName1Click();
        form->SortbyName1Click(); // descending
        QTableView* view = listView(*form);
        const int row = rowOf(*form, 0);
        QCOMPARE(row, 3);
        view->setFocus();
        view->selectionModel()->setCurrentIndex(catalogueModel(*form)->index(row, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(viewers(*form).size(), 1);
        TViewerForm* viewer = viewers(*form).first();
        QCOMPARE(viewer->objectName(), QStringLiteral("ViewerForm"));
        QVERIFY(viewer->isVisible());
        QCOMPARE(viewer->record().Index, std::size_t{0});
        QCOMPARE(viewer->windowTitle(), QStringLiteral("demo.B - Veltrane"));
        QCOMPARE(selectedRows(*form), QList<int>{row});

        // Enter again raises that viewer rather than opening a second one.
        QTest::keyClick(view, Qt::Key_Enter);
        QCOMPARE(viewers(*form), QList<TViewerForm*>{viewer});
        QVERIFY(form.capture().reportTexts().isEmpty());
    }

    // Ctrl+End and Ctrl+Home moved the current cell alone, so that Enter opened another row than
    // the highlighted one. Home and End, with Ctrl or without, move the selection to the first or
    // last row, Shift stretches it there; Enter, Ctrl+C and the menu of Shift+F10 act on it.
    void homeAndEndMoveTheSelectionThatEnterOpens_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("viewed");
        QTest::newRow("End") << int(Qt::Key_End) << int(Qt::NoModifier) << QList<int>{4} << 4;
        QTest::newRow("Ctrl+End") << int(Qt::Key_End) << int(Qt::ControlModifier) << QList<int>{4} << 4;
        QTest::newRow("Home") << int(Qt::Key_Home) << int(Qt::NoModifier) << QList<int>{0} << 0;
        QTest::newRow("Ctrl+Home") << int(Qt::Key_Home) << int(Qt::ControlModifier) << QList<int>{0} << 0;
        QTest::newRow("Shift+End") << int(Qt::Key_End) << int(Qt::ShiftModifier) << QList<int>{2, 3, 4} << 4;
        QTest::newRow("Ctrl+Shift+Home") << int(Qt::Key_Home) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                         << QList<int>{0, 1, 2} << 0;
    }
    void homeAndEndMoveTheSelectionThatEnterOpens()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QList<int>, selected);
        QFETCH(int, viewed);
        TempDir dir;
        TestWindow form({writeFile(dir, "kinds.trd", kindsDisk())});
        QVERIFY(form.showActive());
        form->SortbyName1Click();
        form->SortbyName1Click(); // descending: rows and catalogue indices differ
        QTableView* view = listView(*form);
        auto* model = catalogueModel(*form);
        view->setFocus();
        view->selectionModel()->setCurrentIndex(model->index(2, 1),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QTest::keyClick(view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(selectedRows(*form), selected);
        QCOMPARE(view->currentIndex().row(), viewed);
        QCOMPARE(view->currentIndex().column(), 1); // no sideways move

        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        const std::unique_ptr<QMimeData> rows(model->mimeData(view->selectionModel()->selectedIndexes()));
        QCOMPARE(QGuiApplication::clipboard()->text(), rows->text());
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(viewers(*form).size(), 1);
        QCOMPARE(int(viewers(*form).first()->record().Index),
                 model->index(viewed, 0).data(Unit1::CatalogueModel::CatalogueIndexRole).toInt());
        QVERIFY(form.capture().reportTexts().isEmpty());
    }

    // The current row can still leave the selection (Ctrl+Down): Enter, the menu of the Menu key or
    // Shift+F10 and Ctrl+C then act on the highlighted row, not on the current one.
    void keysActOnTheHighlightedRowNotTheCurrentOne()
    {
        TempDir dir;
        TestWindow form({writeFile(dir, "kinds.trd", kindsDisk())});
        QVERIFY(form.showActive());
        QTableView* view = listView(*form);
        auto* model = catalogueModel(*form);
        view->setFocus();
        view->selectionModel()->setCurrentIndex(model->index(1, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QTest::keyClick(view, Qt::Key_Down, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(view->currentIndex().row(), 3);
        QCOMPARE(selectedRows(*form), QList<int>{1});

        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(viewers(*form).size(), 1);
        QCOMPARE(viewers(*form).first()->record().Index, std::size_t{1});
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text().count(QLatin1Char('\n')), 0);
        QVERIFY2(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("screen  \tScreen image\t")),
                 qPrintable(QGuiApplication::clipboard()->text()));
        delete viewers(*form).first();

        auto byMenuKey = [&] {
            QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(3, 3), view->mapToGlobal(QPoint(3, 3)));
            QApplication::sendEvent(view, &event);
        };
        auto byShiftF10 = [&] { QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier); };
        for (const auto& ask : {std::function<void()>(byMenuKey), std::function<void()>(byShiftF10)}) {
            ask();
            QMenu* menu = nullptr;
            QVERIFY(QTest::qWaitFor([&] { return (menu = shownPopup(*view)) != nullptr; }));
            QCOMPARE(selectedRows(*form), QList<int>{1});
            // At the highlighted row, not at the current one.
            const QRect highlighted = view->visualRect(model->index(1, 0));
            QVERIFY(menu->geometry().top() >= view->viewport()->mapToGlobal(highlighted.topLeft()).y());
            QVERIFY(menu->geometry().top() <
                    view->viewport()->mapToGlobal(view->visualRect(model->index(3, 0)).topLeft()).y());
            QAction* item = menuItem(*menu, "ViewRecordItem1");
            QVERIFY(item->isEnabled());
            item->trigger();
            menu->close();
            QCOMPARE(viewers(*form).size(), 1);
            QCOMPARE(viewers(*form).first()->record().Index, std::size_t{1});
            delete viewers(*form).first();
        }
        QVERIFY(form.capture().reportTexts().isEmpty());
    }

    // Enter on a record whose viewer is open raises that viewer, also from a minimized one, where
    // it opened a second. Another record, a viewer closed since, or the same index of another
    // image opens a viewer of its own.
    void enterOnARecordWithItsViewerOpenRaisesThatViewer()
    {
        TempDir dir;
        TestWindow form({writeFile(dir, "kinds.trd", kindsDisk())});
        QVERIFY(form.showActive());
        QTableView* view = listView(*form);
        auto* model = catalogueModel(*form);
        // Enter in the main window: a viewer just closed may still hand the activation on.
        auto enterOn = [&](int row) {
            form->activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), form.get());
            view->setFocus();
            view->selectionModel()->setCurrentIndex(model->index(row, 0),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            QTest::keyClick(view, Qt::Key_Return);
        };
        enterOn(0);
        QCOMPARE(viewers(*form).size(), 1);
        TViewerForm* first = viewers(*form).first();
        QVERIFY(QTest::qWaitForWindowActive(first));
        first->showMinimized();
        QTRY_VERIFY(first->isMinimized());

        enterOn(0);
        QCOMPARE(viewers(*form), QList<TViewerForm*>{first});
        QVERIFY(!first->isMinimized());
        QVERIFY(QTest::qWaitForWindowActive(first));
        doubleClickRow(*form, 0);
        QCOMPARE(viewers(*form), QList<TViewerForm*>{first});

        enterOn(1);
        QCOMPARE(viewers(*form).size(), 2);
        first->close();
        QTRY_COMPARE(viewers(*form).size(), 1);
        enterOn(0);
        QCOMPARE(viewers(*form).size(), 2);

        QVERIFY(form->OpenImage(writeFile(dir, "copy.trd", kindsDisk())));
        enterOn(0);
        QCOMPARE(viewers(*form).size(), 3);
        QCOMPARE(viewers(*form).last()->windowTitle(), QStringLiteral("demo.B - Veltrane"));
        QVERIFY(form.capture().reportTexts().isEmpty());
    }

    // A double click opens the viewer of the row under the pointer; it still selects that row
    // alone, and no editor opens.
    void doubleClickOpensTheRowUnderThePointer()
    {
        TempDir dir;
        TestWindow form({writeFile(dir, "kinds.tap", kindsTape())});
        QVERIFY(form.showActive());
        QTableView* view = listView(*form);
        doubleClickRow(*form, 3);
        QCOMPARE(viewers(*form).size(), 1);
        QCOMPARE(viewers(*form).first()->record().Index, std::size_t{3});
        QCOMPARE(selectedRows(*form), QList<int>{3});
        QVERIFY(!view->findChild<QLineEdit*>());
        QVERIFY(form.capture().reportTexts().isEmpty());
    }

    // "View" in the context menu of a row opens that row's record; outside the rows it is offered
    // but disabled, and the menu changes nothing in the main menus.
    void contextMenuViewOpensTheClickedRow()
    {
        TempDir dir;
        TestWindow form({writeFile(dir, "kinds.trd", kindsDisk())});
        QVERIFY(form.showActive());
        QTableView* view = listView(*form);
        auto mainMenus = [&] {
            QStringList names;
            for (const QAction* item : form->menuBar()->findChildren<QAction*>())
                names << item->objectName();
            return names;
        };
        const QStringList menusBefore = mainMenus();

        QMenu* menu = contextMenuAt(*view, cellCentre(*form, 1));
        QVERIFY(menu);
        QStringList items;
        for (QAction* item : menu->actions())
            items << item->objectName();
        QCOMPARE(items, (QStringList{QStringLiteral("ViewRecordItem1"), QStringLiteral("CopyRowsItem1"),
                                     QStringLiteral("ExtractRowsItem1")}));
        QCOMPARE(selectedRows(*form), QList<int>{1});
        menuItem(*menu, "ViewRecordItem1")->trigger();
        menu->close();
        QCOMPARE(viewers(*form).size(), 1);
        QCOMPARE(viewers(*form).first()->record().Index, std::size_t{1});

        // On a row of a selection of several, the selection stays and that row is viewed.
        view->selectionModel()->select(catalogueModel(*form)->index(3, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QMenu* third = contextMenuAt(*view, cellCentre(*form, 3));
        QVERIFY(third);
        QCOMPARE(selectedRows(*form), (QList<int>{1, 3}));
        menuItem(*third, "ViewRecordItem1")->trigger();
        third->close();
        QCOMPARE(viewers(*form).size(), 2);
        QCOMPARE(viewers(*form).last()->record().Index, std::size_t{3});
        QCOMPARE(selectedRows(*form), (QList<int>{1, 3}));

        const QPoint below(5, view->viewport()->height() - 3);
        QVERIFY(!view->indexAt(below).isValid());
        QMenu* second = contextMenuAt(*view, below);
        QVERIFY(second);
        QVERIFY(!menuItem(*second, "ViewRecordItem1")->isEnabled());
        second->close();
        QTRY_VERIFY(action(*view, "ViewRecordItem1")->isEnabled());
        QCOMPARE(mainMenus(), menusBefore);
        QVERIFY(form.capture().reportTexts().isEmpty());
    }

    // The tabs that fit each record, in their order, and the status line that goes with it.
    void tabsFitTheRecord_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<QString>("status");
        const QString hex = QStringLiteral("Hex");
        QTest::newRow("disk BASIC") << "kinds.trd" << 0 << QStringList{"BASIC", hex} << "Auto-start line 10";
        QTest::newRow("disk screen") << "kinds.trd" << 1 << QStringList{"Picture", hex} << "6912 bytes from 001:";
        QTest::newRow("disk font") << "kinds.trd" << 2 << QStringList{"Font", hex} << "768 bytes";
        QTest::newRow("disk text") << "kinds.trd" << 3 << QStringList{"Text", hex} << "Line ends: CR";
        QTest::newRow("disk code") << "kinds.trd" << 4 << QStringList{hex} << "File 4: 5 bytes";
        QTest::newRow("tape header") << "kinds.tap" << 0 << QStringList{hex} << "Checksum OK";
        QTest::newRow("tape program") << "kinds.tap" << 1 << QStringList{"BASIC", hex} << "Checksum OK";
        QTest::newRow("tape screen, wrong checksum")
            << "wrong.tap" << 3 << QStringList{"Picture", hex} << "Checksum wrong: stored ";
        QTest::newRow("SCL BASIC") << "kinds.scl" << 0 << QStringList{"BASIC", hex} << "Auto-start line 10";
        QTest::newRow("SCL font") << "kinds.scl" << 2 << QStringList{"Font", hex} << "768 bytes";
        QTest::newRow("TZX program after a text") << "kinds.tzx" << 2 << QStringList{"BASIC", hex} << "Checksum OK";
    }

    void tabsFitTheRecord()
    {
        QFETCH(QString, image);
        QFETCH(int, index);
        QFETCH(QStringList, tabs);
        QFETCH(QString, status);
        TempDir dir;
        const Bytes bytes = image == "kinds.trd"   ? kindsDisk()
                            : image == "kinds.scl" ? kindsDiskFiles().scl()
                            : image == "kinds.tzx"
                                ? imagebuilders::TzxBuilder().text("Side A").tape(kindsTapeBlocks()).tzx()
                                : kindsTape(image == "wrong.tap");
        TestWindow form({writeFile(dir, image.toStdString(), bytes)});
        form->show();
        doubleClickRow(*form, rowOf(*form, index));
        QCOMPARE(viewers(*form).size(), 1);
        const TViewerForm& viewer = *viewers(*form).first();
        QCOMPARE(tabNames(viewer), tabs);
        QVERIFY2(statusText(viewer).contains(status), qPrintable(statusText(viewer)));
        QVERIFY(!viewText(viewer, "ViewerHex").isEmpty());
        if (tabs.contains("BASIC")) {
            const QString listing = viewText(viewer, "ViewerBasic");
            QVERIFY2(listing.startsWith(QStringLiteral("   10 REM Veltrane looks inside a file\n"
                                                       "   20 BORDER 0: PAPER 0: INK 7: CLS \n")),
                     qPrintable(listing));
            QVERIFY(listing.contains(QStringLiteral("{INK 2}red{INK 7}")));
            QVERIFY(listing.contains(QStringLiteral("\"UDGs ⒶⒷⒸ blocks ▝▘▀█\"")));
        }
        if (tabs.contains("Text"))
            QCOMPARE(viewText(viewer, "ViewerText"), QStringLiteral("Line one\nLine two\n"));
        QVERIFY(form.capture().reportTexts().isEmpty());
    }

    // The status line gave a checksum as bare digits and a disk BASIC file a byte count unlike the
    // table's Size without saying why: the checksum is marked hex as the other bytes of the
    // program's texts are ("0x3F"), and the BASIC file's status names the program's length and the
    // auto-start trailer that TR-DOS keeps after it.
    void statusMarksChecksumsAsHexAndNamesTheBasicTrailer()
    {
        TempDir dir;
        TestWindow form({writeFile(dir, "kinds.trd", kindsDisk())});
        form->show();
        doubleClickRow(*form, rowOf(*form, 0));
        QCOMPARE(viewers(*form).size(), 1);
        const int length = int(demoProgram().size());
        QCOMPARE(catalogueModel(*form)->index(rowOf(*form, 0), 3).data().toString(), QString::number(length));
        QCOMPARE(statusText(*viewers(*form).first()),
                 QStringLiteral("File 0: %1 bytes from 001:00: the program's %2 and the 4-byte auto-start trailer "
                                "(0x80 0xAA, then the line). Auto-start line 10")
                     .arg(length + 4)
                     .arg(length));

        for (const bool wrong : {false, true}) {
            TestWindow tape({writeFile(dir, "kinds.tap", kindsTape(wrong))});
            tape->show();
            doubleClickRow(*tape, 3);
            QCOMPARE(viewers(*tape).size(), 1);
            const QString status = statusText(*viewers(*tape).first());
            const QRegularExpression verdict(
                wrong ? QStringLiteral("Checksum wrong: stored 0x[0-9A-F]{2}, computed 0x[0-9A-F]{2}$")
                      : QStringLiteral("Checksum OK \\(0x[0-9A-F]{2}\\)$"));
            QVERIFY2(verdict.match(status).hasMatch(), qPrintable(status));
        }
        QVERIFY(form.capture().reportTexts().isEmpty());
    }

    // Real plug-ins are typed as ZX-Word texts: one whose bytes are mostly not text opens on its
    // hex dump, with the Text tab still there; a ZX-Word text opens on its text.
    void aTextTypedFileOfMachineCodeOpensOnHex()
    {
        Bytes code;
        for (int i = 0; i < 600; ++i)
            code.push_back(static_cast<std::uint8_t>(i * 37 % 251)); // a control byte in every few
        const Bytes text = bytesOf("Dear reader,\rThis is ZX-Word.\r");
        DiskImageBuilder disk;
        disk.addFileData("plugin", 'W', 32768, static_cast<std::uint16_t>(code.size()), code)
            .addFileData("letter", 'W', 32768, static_cast<std::uint16_t>(text.size()), text);
        TempDir dir;
        TestWindow form({writeFile(dir, "words.trd", disk.trd())});
        form->show();
        const QStringList opensOn{QStringLiteral("Hex"), QStringLiteral("Text")};
        for (int index = 0; index < 2; ++index) {
            doubleClickRow(*form, rowOf(*form, index));
            QCOMPARE(viewers(*form).size(), 1);
            const TViewerForm& viewer = *viewers(*form).first();
            QCOMPARE(tabNames(viewer), (QStringList{QStringLiteral("Text"), QStringLiteral("Hex")}));
            auto* tabs = viewer.findChild<QTabWidget*>(QStringLiteral("ViewerTabs"));
            QCOMPARE(tabs->tabText(tabs->currentIndex()), opensOn[index]);
            viewers(*form).first()->close();
            QTRY_COMPARE(viewers(*form).size(), 0);
        }
        QVERIFY(form.capture().reportTexts().isEmpty());
    }

    // The listing keeps the system's fixed font; the circled letters of the UDGs, which it lacks,
    // come from Symbola where that font is installed, never as boxes.
    void udgLettersComeFromTheFallbackFont()
    {
        TempDir dir;
        TestWindow form({writeFile(dir, "kinds.trd", kindsDisk())});
        doubleClickRow(*form, rowOf(*form, 0));
        QCOMPARE(viewers(*form).size(), 1);
        auto* listing = viewers(*form).first()->findChild<QPlainTextEdit*>(QStringLiteral("ViewerBasic"));
        QVERIFY(listing);
        const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        const QFont font = listing->font();
        QCOMPARE(QFontInfo(font).family(), QFontInfo(fixed).family());
        QCOMPARE(font.pointSizeF(), fixed.pointSizeF());
        QVERIFY(font.families().contains(QStringLiteral("Symbola")));
        if (!QFontDatabase::families().contains(QStringLiteral("Symbola")))
            QSKIP("Symbola (fonts-symbola) is not installed: the UDG letters have no font here");

        const QString udgs = QStringLiteral("\u24B6\u24B7\u24CA"); // A, B and U: the first and last UDG
        QVERIFY(listing->toPlainText().contains(udgs.left(2)));
        QTextLayout layout(udgs, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        QVERIFY(!runs.isEmpty());
        int glyphs = 0;
        for (const QGlyphRun& run : runs) {
            QCOMPARE(run.rawFont().familyName(), QStringLiteral("Symbola"));
            for (const quint32 glyph : run.glyphIndexes()) {
                QVERIFY(glyph != 0); // 0 is the font's box for a character it lacks
                ++glyphs;
            }
        }
        QCOMPARE(glyphs, 3);
        QVERIFY(form.capture().reportTexts().isEmpty());
    }

    // The picture grows by whole multiples only, each Spectrum pixel a square of one colour.
    void pictureIsScaledByWholeMultiplesWithoutSmoothing()
    {
        TempDir dir;
        TestWindow form({writeFile(dir, "kinds.trd", kindsDisk())});
        doubleClickRow(*form, rowOf(*form, 1));
        QCOMPARE(viewers(*form).size(), 1);
        TViewerForm& viewer = *viewers(*form).first();
        auto* picture = viewer.findChild<TPixelView*>(QStringLiteral("ViewerPicture"));
        QVERIFY(picture);
        QCOMPARE(picture->image().size(), QSize(256, 192));
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));

        const struct {
            QSize size;
            int scale;
        } cases[] = {{{256, 192}, 1}, {{600, 400}, 2}, {{780, 600}, 3}, {{1100, 900}, 4}};
        for (const auto& c : cases) {
            picture->setFixedSize(c.size);
            QTRY_COMPARE(picture->size(), c.size);
            QCOMPARE(picture->scale(), c.scale);
            const QImage shown = picture->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QRect area = picture->pictureRect();
            QCOMPARE(area.size(), QSize(256, 192) * c.scale);
            // Every drawn pixel is the colour of the Spectrum pixel it stands for.
            for (int y = 0; y < 192; y += 7) {
                for (int x = 0; x < 256; x += 5) {
                    const QRgb expected = picture->image().pixel(x, y);
                    for (int dy = 0; dy < c.scale; ++dy) {
                        for (int dx = 0; dx < c.scale; ++dx) {
                            const QPoint at = area.topLeft() + QPoint(x * c.scale + dx, y * c.scale + dy);
                            QCOMPARE(shown.pixel(at) & 0xFFFFFF, expected & 0xFFFFFF);
                        }
                    }
                }
            }
        }
        QVERIFY(form.capture().reportTexts().isEmpty());
    }

    // Ctrl+C copies the view shown: the whole text without a selection, the selection with one,
    // the picture at its own size.
    void copyTakesTheViewShown()
    {
        TempDir dir;
        TestWindow form({writeFile(dir, "kinds.trd", kindsDisk())});
        doubleClickRow(*form, rowOf(*form, 0));
        TViewerForm& basic = *viewers(*form).first();
        basic.show();
        QVERIFY(QTest::qWaitForWindowActive(&basic));
        auto* listing = basic.findChild<QPlainTextEdit*>(QStringLiteral("ViewerBasic"));
        listing->setFocus();
        QTest::keyClick(listing, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), listing->toPlainText());
        QVERIFY(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("   10 REM ")));

        QTextCursor cursor = listing->textCursor();
        cursor.setPosition(3);
        cursor.setPosition(5, QTextCursor::KeepAnchor);
        listing->setTextCursor(cursor);
        QTest::keyClick(listing, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("10"));

        showTab(basic, "ViewerHex");
        QTest::keyClick(&basic, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("0000  00 0A ")));
        basic.close(); // and gone, once the events run
        QTRY_VERIFY(viewers(*form).isEmpty());

        doubleClickRow(*form, rowOf(*form, 1));
        TViewerForm& screen = *viewers(*form).first();
        screen.show();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        QTest::keyClick(&screen, Qt::Key_C, Qt::ControlModifier);
        const QImage copied = QGuiApplication::clipboard()->image();
        QCOMPARE(copied.size(), QSize(256, 192));
        const content::Picture expected = content::DecodeScreen(stripedScreen());
        for (int y = 0; y < 192; y += 3) {
            for (int x = 0; x < 256; x += 3)
                QCOMPARE(copied.pixel(x, y) & 0xFFFFFF, expected.at(x, y) & 0xFFFFFF);
        }
        QVERIFY(form.capture().reportTexts().isEmpty());
    }

    // A viewer opened from the keys is read with them: its text view has the keys, so that the
    // page keys scroll the listing and Ctrl+Tab turns to the next view, and Escape closes it.
    void keysReadAndCloseTheViewer()
    {
        TempDir dir;
        TestWindow form({writeFile(dir, "kinds.trd", kindsDisk())});
        QVERIFY(form.showActive());
        QTableView* view = listView(*form);
        view->setFocus();
        view->selectionModel()->setCurrentIndex(catalogueModel(*form)->index(rowOf(*form, 0), 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(viewers(*form).size(), 1);
        TViewerForm* viewer = viewers(*form).first();
        QVERIFY(QTest::qWaitForWindowActive(viewer));
        auto* listing = viewer->findChild<QPlainTextEdit*>(QStringLiteral("ViewerBasic"));
        QTRY_COMPARE(QApplication::focusWidget(), listing);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        auto* tabs = viewer->findChild<QTabWidget*>(QStringLiteral("ViewerTabs"));
        QCOMPARE(tabs->currentWidget()->objectName(), QStringLiteral("ViewerHex"));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(viewers(*form).isEmpty());
        QVERIFY(form.capture().reportTexts().isEmpty());
    }

    // Ctrl+C in the table copies the selected rows: the text a drag of them carries.
    void copyInTheTableTakesTheSelectedRowsAsTheyAreDragged()
    {
        TempDir dir;
        TestWindow form({writeFile(dir, "kinds.tap", kindsTape())});
        QVERIFY(form.showActive());
        QTableView* view = listView(*form);
        auto* model = catalogueModel(*form);
        view->setFocus();
        view->selectionModel()->select(model->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        view->selectionModel()->select(model->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        const std::unique_ptr<QMimeData> dragged(model->mimeData(view->selectionModel()->selectedIndexes()));
        QCOMPARE(QGuiApplication::clipboard()->text(), dragged->text());
        QCOMPARE(QGuiApplication::clipboard()->text().count(QLatin1Char('\n')), 1);
        QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("\tFile header: Program\t")));
        QVERIFY(viewers(*form).isEmpty());
        QVERIFY(form.capture().reportTexts().isEmpty());
    }

    // The viewer keeps its own copy: closing the image, and opening another into the same medium,
    // leave its tabs, texts, status and copy as they were.
    void viewerOutlivesTheImage()
    {
        TempDir dir;
        TestWindow form({writeFile(dir, "kinds.tap", kindsTape())});
        form->show();
        doubleClickRow(*form, 1);
        TViewerForm& viewer = *viewers(*form).first();
        const QString listing = viewText(viewer, "ViewerBasic");
        const QString hex = viewText(viewer, "ViewerHex");
        const QString status = statusText(viewer);
        QVERIFY(!listing.isEmpty());

        action(*form, "CloseImageSubMenuItem1")->trigger();
        QVERIFY(form.media().FileInfo.FileName.empty());
        QVERIFY(form->OpenImage(writeFile(dir, "other.trd", kindsDisk())));
        QVERIFY(QFile::remove(QString::fromStdString(dir.file("kinds.tap"))));
        viewer.update();
        QCOMPARE(viewText(viewer, "ViewerBasic"), listing);
        QCOMPARE(viewText(viewer, "ViewerHex"), hex);
        QCOMPARE(statusText(viewer), status);
        QCOMPARE(tabNames(viewer), (QStringList{"BASIC", "Hex"}));
        viewer.CopyViewItemClick();
        QCOMPARE(QGuiApplication::clipboard()->text(), listing);
        QVERIFY(form.capture().reportTexts().isEmpty());
    }

    // A TZX block that holds no tape block (a text, a group, a pause) has nothing to view: Enter and
    // a double click on its row do nothing, and its context menu offers "View" disabled; no report
    // and no message box. The tape block after them still opens.
    void tzxBlocksWithoutTapeDataOfferNoViewer()
    {
        TempDir dir;
        const Bytes tzx =
            imagebuilders::TzxBuilder().text("Side A").groupStart("Loader").pause(2000).tape(kindsTapeBlocks()).tzx();
        TestWindow form({writeFile(dir, "named.tzx", tzx)});
        QVERIFY(form.showActive());
        QTableView* view = listView(*form);
        view->setFocus();
        for (int index = 0; index < 3; ++index) {
            const int row = rowOf(*form, index);
            QVERIFY(form.media().TapeBlocks[static_cast<std::size_t>(index)].TzxNamedBlock);
            view->selectionModel()->setCurrentIndex(catalogueModel(*form)->index(row, 0),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            QTest::keyClick(view, Qt::Key_Return);
            QTest::keyClick(view, Qt::Key_Enter);
            doubleClickRow(*form, row);
            QMenu* menu = contextMenuAt(*view, cellCentre(*form, row));
            QVERIFY(menu);
            QAction* item = menuItem(*menu, "ViewRecordItem1");
            QVERIFY2(!item->isEnabled(), qPrintable(QString::number(index)));
            item->trigger(); // disabled: nothing happens
            menu->close();
            QVERIFY2(viewers(*form).isEmpty(), qPrintable(QString::number(index)));
        }
        QMenu* menu = contextMenuAt(*view, cellCentre(*form, rowOf(*form, 3)));
        QVERIFY(menu);
        QAction* item = menuItem(*menu, "ViewRecordItem1");
        QVERIFY(item->isEnabled());
        item->trigger();
        menu->close();
        QCOMPARE(viewers(*form).size(), 1);
        QCOMPARE(viewers(*form).first()->record().Index, std::size_t{3});
        QVERIFY2(form.capture().reportTexts().isEmpty(),
                 qPrintable(form.capture().reportTexts().join(QLatin1Char('\n'))));
        QVERIFY(form.capture().messages().empty());
    }

    // An image changed on disk since it was loaded shows its report and no viewer.
    void changedImageOpensNoViewer()
    {
        TempDir dir;
        const QString path = writeFile(dir, "kinds.trd", kindsDisk());
        TestWindow form({path});
        QVERIFY(form.showActive());
        const struct timespec earlier[2] = {{1000000000, 0}, {1000000000, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, path.toLocal8Bit().constData(), earlier, 0), 0);
        doubleClickRow(*form, 0);
        QVERIFY(viewers(*form).isEmpty());
        const QString changed = QString::fromStdString(
            veltrane::formatUnitReport(ContentReader::Reporter, ContentReader::msgImageChanged, "kinds.trd"));
        QCOMPARE(form.capture().reportTexts(), QStringList{changed});
    }

    void screenshots()
    {
        TempDir dir;
        TestWindow form({writeFile(dir, "kinds.trd", kindsDisk())});
        form->show();
        const struct {
            int index;
            const char* file;
            QSize size;
        } shots[] = {{0, "viewer-basic.png", {640, 400}},
                     {1, "viewer-screen.png", {560, 460}},
                     {2, "viewer-font.png", {500, 300}}};
        for (const auto& shot : shots) {
            doubleClickRow(*form, rowOf(*form, shot.index));
            QCOMPARE(viewers(*form).size(), 1);
            TViewerForm& viewer = *viewers(*form).first();
            viewer.resize(shot.size);
            viewer.show();
            QVERIFY(QTest::qWaitForWindowExposed(&viewer));
            QTest::qWait(50);
            QVERIFY(viewer.grab().save(m_screenshots + QLatin1Char('/') + QString::fromLatin1(shot.file)));
            delete &viewer;
        }
        QVERIFY(form.capture().reportTexts().isEmpty());
    }

private:
    QString m_screenshots;
};

QTEST_MAIN(ViewerTest)
#include "tst_viewer.moc"
