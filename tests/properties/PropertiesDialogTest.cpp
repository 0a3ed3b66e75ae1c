// The properties dialog, driven as a user sees it: images built in code, loaded the way the main window
// loads them, then every control of TForm2 looked up by its name.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QCursor>
#include <QDir>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include "ContainerBuilders.h"
#include "DisplayText.h"
#include "ImageBuilders.h"
#include "ModuleMedium.h"
#include "ReportUnitError.h"
#include "Unit2.h"
#include "Utilities.h"
#include "zxMedia.h"

using imagebuilders::Bytes;
using imagebuilders::DiskImageBuilder;
using imagebuilders::TapeBuilder;
using imagebuilders::TempDir;
using imagebuilders::TzxBuilder;

namespace {

// One distinct colour per icon index, so the pixel that iconColour reads back names the icon the
// dialog picked. The order is part of the tests' expectations: 0 for FDI and TeleDisk, 1 for TRD,
// 2 for SPC, 3 for TAP, 4 for SCL and 5 for TZX. Two equal colours would let a wrong choice pass
// unnoticed.
const std::array<QColor, 6> kIconColours{QColor(200, 0, 0),   QColor(0, 160, 0),   QColor(0, 0, 220),
                                         QColor(220, 180, 0), QColor(120, 0, 120), QColor(0, 140, 140)};

// Builds the icons at run time because a QPixmap needs a running QApplication; initTestCase calls
// this once the application exists, while a static array of pixmaps would be made too early. Each
// picture is one solid colour, so it does not matter which pixel is sampled later.
std::array<QIcon, 6> testIcons()
{
    std::array<QIcon, 6> icons;
    for (std::size_t i = 0; i < icons.size(); ++i) {
        QPixmap picture(32, 32);
        picture.fill(kIconColours[i]);
        icons[i] = QIcon(picture);
    }
    return icons;
}

// Hands over the length as well as the pointer, so a NUL inside the text does not end it early.
QString utf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Display text of the core (Windows-1252) as the dialog must show it.
QString display(const std::string& cp1252) { return utf8(veltrane::cp1252ToUtf8(cp1252)); }

// The longest row list a disk shows here, in the alphabetical order of the table. Tests compare
// whole lists, so a row out of order fails as surely as a missing one. Shorter lists are cut from
// this one with without(), which keeps the order of what remains.
const QStringList kFdiDcuRows{"Autoboot feature",
                              "Erased files",
                              "Erased files (scanned)",
                              "Format: BPS",
                              "Format: SPT",
                              "Formatted by",
                              "Formatted sectors by DCU",
                              "Free sectors",
                              "Total files",
                              "Total files (scanned)",
                              "Total tracks",
                              "Write position",
                              "Write protection"};

// Takes the rows by value, so the shared constant is left as it was. A name that is not in the
// list removes nothing and raises no error, which means a misspelt name shows up later as a list
// that does not match.
QStringList without(QStringList rows, const QStringList& gone)
{
    for (const QString& name : gone)
        rows.removeAll(name);
    return rows;
}

} // namespace

// The fixture behind the dialog tests. A typical test builds an image in memory, has load() write
// it into a fresh directory and read it into the global zxMedia state, then has makeDialog() build
// a TForm2 from that state and reads the controls back by object name. Reports raised on the way
// land in m_sink, so a test can demand silence or an exact warning. Since the medium is global,
// init() and cleanup() reset it around each test, and tests that need unusual file facts overwrite
// the state between loading and making the dialog.
class PropertiesDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds what to run through these private slots. It calls initTestCase once, and init
    // and cleanup around each test, which for a test with a _data slot means around each row of
    // its table. A new test must be declared in this section; the helpers further down stand
    // outside it so that they are not run as tests.
    void initTestCase();
    void init();
    void cleanup();

    void placesAtCursor_data();
    void placesAtCursor();
    void roundsUpToClusters_data();
    void roundsUpToClusters();

    void trdImageFillsEveryField();
    void trdImageDisketteTypes_data();
    void trdImageDisketteTypes();
    void readOnlyTrdShowsWriteProtection();
    void fdiImageRowsAndWriteProtect_data();
    void fdiImageRowsAndWriteProtect();
    void tapeImages_data();
    void tapeImages();
    void sclArchiveShowsWhatItHasAndNoDiskFacts();
    void sclChecksum_data();
    void sclChecksum();
#if VELTRANE_WITH_CONTAINERS
    void teleDiskOfATrdosDiskAddsTheContainersFacts();
    void plus3DiskShowsItsFormatAndNoTrdosFields();
#endif
    void tzxTapeShowsItsVersionAndArchiveInfo();
    void tzxFieldsAreHiddenOnOtherTapes_data();
    void tzxFieldsAreHiddenOnOtherTapes();
    void attributeBoxes_data();
    void attributeBoxes();
    void actualSizeRoundsUpToAllocationUnit();
    void actualSizeUnknownWhenClusterSizeFails();
    void actualSizeKnownWhenTheImageIsGone_data();
    void actualSizeKnownWhenTheImageIsGone();
    void timesThatCannotBeShownLeaveTheirTextsEmpty_data();
    void timesThatCannotBeShownLeaveTheirTextsEmpty();
    void creationFieldEmptyWithoutCreationTime();
    void nameWithTwoDotsKeepsInnerDot();

    void keepsItsSizeWhateverIsAsked();
    void buttonsStandRightAlignedUnderThePages();
    void fieldsStandBesideTheirLabels();
    void tabVisitsOnlyWhatCanBeChanged();
    void enterIsOkAndEscapeIsCancel();
    void propertyListIsReadOnly();
    void readOnlyFieldsLookLikeLabels();
    void okAndCancelClose();
    void closeIconCloses();
    void dialogOpensAtGivenPointNearEdges();
    void dialogOpensAtMousePointer();
    void shownDialogStaysAboveTheBottomEdgeInItsOwnFrame_data();
    void shownDialogStaysAboveTheBottomEdgeInItsOwnFrame();
    void controlTabReachesOnlyTheShownPages_data();
    void controlTabReachesOnlyTheShownPages();
    void showPropertiesDialogRunsModallyAndDestroys();
    void destroyingDialogLeavesIconIntact();

    void diskLabelOfControlBytesShownInFull();
    void longFdiCommentShownInFull();
    void typingIsLimitedInCommentOnly();

    void screenshots();

private:
    // Writes the image, chooses its format from the name, opens and loads it; no reports expected.
    std::string load(const std::string& name, const Bytes& bytes);
    // The icons and the medium are handed over here, so load() or an equivalent has to run first.
    // The caller owns the result even when a parent is given.
    std::unique_ptr<TForm2> makeDialog(QWidget* parent = nullptr);
    template <typename T>
    static T* child(const QWidget* dialog, const char* name)
    {
        // Matches on class and object name together, so a control of the right name but another
        // class counts as missing too. The qFatal below aborts the whole run, which is why callers
        // use the returned pointer without a check.
        T* widget = dialog->findChild<T*>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no control named %s", name);
        return widget;
    }
    // Reads the text a field holds, whether or not its page is in front or the dialog has been
    // shown.
    static QString text(const QWidget* dialog, const char* editName)
    {
        return child<QLineEdit>(dialog, editName)->text();
    }
    static QStringList rowNames(const QWidget* dialog);
    static QString rowValue(const QWidget* dialog, const QString& name);
    static QColor iconColour(const QWidget* dialog);
    static QStringList labelTexts(const QWidget* dialog, const char* pageName);
    // Whether the label beside a field is shown (the field's buddy label).
    static bool labelShownFor(const QWidget* dialog, const char* editName);

    // Filled once in initTestCase and shared by all tests, so no test should change it;
    // destroyingDialogLeavesIconIntact checks that a dialog does not spoil it either.
    std::array<QIcon, 6> m_icons;
    // An optional so that init can make a new directory for each test and cleanup can drop it. It
    // has to live as long as the dialog is being tested, because the loaded medium refers to its
    // file by path.
    std::optional<TempDir> m_dir;
    // Collects the reports raised during a test. It is declared before m_guard so that it is
    // destroyed after it; the guard is built on this object and must not outlast it.
    veltrane::CapturingReportSink m_sink;
    // While it holds a value, reports go to m_sink. It is set by init and released by cleanup, so
    // the redirection spans exactly one test or data row.
    std::optional<veltrane::ScopedReportSink> m_guard;
};

void PropertiesDialogTest::initTestCase()
{
    // Number texts follow the user's locale; pin one whose thousands separator is a comma.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Done here and not in a member initialiser, because the pixmaps need the application object.
    m_icons = testIcons();
}

// Runs before each test and each data row, so no row sees the medium, files or reports of the one
// before it. The guard is installed last, when the sink is already empty.
void PropertiesDialogTest::init()
{
    // The medium is global, so whatever an earlier test loaded or overwrote, such as forced
    // attributes or times, would still be there.
    zxMedia::state().reset();
    m_dir.emplace();
    m_sink.reports.clear();
    m_guard.emplace(m_sink);
}

// Undoes init in reverse: the redirection first, then the medium, then the directory its file lies
// in. Qt Test calls this after a failed test as well, so a check that returns early does not leak
// state into the next one.
void PropertiesDialogTest::cleanup()
{
    m_guard.reset();
    zxMedia::state().reset();
    m_dir.reset();
}

// Failures here abort the run with qFatal, since a QVERIFY cannot return from a function that has
// a result. The sink is checked as a whole, so in a test that loads several images a report from
// an earlier dialog also stops the next load. Tests that expect a report, or must touch the file
// before it is read, call m_dir->write and LoadImageFile themselves.
std::string PropertiesDialogTest::load(const std::string& name, const Bytes& bytes)
{
    const std::string path = m_dir->write(name, bytes);
    if (zxMedia::LoadImageFile(path, zxMedia::state()) != zxMedia::LoadResult::Loaded)
        qFatal("could not load %s", path.c_str());
    if (!m_sink.reports.empty())
        qFatal("loading %s reported: %s", path.c_str(), m_sink.reports.front().text.c_str());
    return path;
}

// Opens at a fixed point, so the tests that use it do not depend on where the mouse pointer
// happens to be. The dialog is built from the medium as it stands now; tests that alter
// zxMedia::state() do so before calling this.
std::unique_ptr<TForm2> PropertiesDialogTest::makeDialog(QWidget* parent)
{
    return std::make_unique<TForm2>(parent, zxMedia::media(), m_icons, QPoint(10, 10));
}

// Goes down the first column from top to bottom, so comparing the result checks the order of the
// rows as well as their names. A table without rows gives an empty list.
QStringList PropertiesDialogTest::rowNames(const QWidget* dialog)
{
    const auto* list = child<QTableWidget>(dialog, "ListView1");
    QStringList names;
    for (int row = 0; row < list->rowCount(); ++row)
        names << list->item(row, 0)->text();
    return names;
}

// Returns the value beside the first row of that name. A missing row yields a marker text instead
// of an abort, so the comparison in the test fails and its message says which row was not found.
QString PropertiesDialogTest::rowValue(const QWidget* dialog, const QString& name)
{
    const auto* list = child<QTableWidget>(dialog, "ListView1");
    for (int row = 0; row < list->rowCount(); ++row) {
        if (list->item(row, 0)->text() == name)
            return list->item(row, 1)->text();
    }
    return QStringLiteral("<no row %1>").arg(name);
}

// Searches the page at all depths and includes hidden labels. Finding a text here proves that the
// label exists, not that a user sees it; labelShownFor answers the second question.
QStringList PropertiesDialogTest::labelTexts(const QWidget* dialog, const char* pageName)
{
    QStringList texts;
    for (const QLabel* label : child<QWidget>(dialog, pageName)->findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

// Pairs a label with its field through the buddy link and not through its text, as two pages may
// use the same caption.
bool PropertiesDialogTest::labelShownFor(const QWidget* dialog, const char* editName)
{
    const QLineEdit* field = child<QLineEdit>(dialog, editName);
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
        // isHidden tells whether the label itself was hidden, even in a dialog that has not been
        // shown yet. isVisible would be false for each label then, and for those on a page that is
        // not in front.
        if (label->buddy() == field)
            return !label->isHidden();
    }
    qFatal("no label beside %s", editName);
}

// Samples the middle of the icon the dialog shows, (16, 16) for a 32 by 32 picture. With no
// picture it returns an invalid colour, which equals none of the six expected ones, so the
// comparison fails instead of reading outside an image.
QColor PropertiesDialogTest::iconColour(const QWidget* dialog)
{
    const QPixmap picture = child<QLabel>(dialog, "Image1")->pixmap();
    if (picture.isNull())
        return {};
    return picture.toImage().pixelColor(picture.width() / 2, picture.height() / 2);
}

// ---- pure helpers -------------------------------------------------------------------------------------------

void PropertiesDialogTest::placesAtCursor_data()
{
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("topLeft");
    const QRect hd(0, 0, 1920, 1080);
    // Outer size 380 x 440 throughout.
    QTest::newRow("fits: at the cursor") << QPoint(100, 200) << hd << QPoint(100, 200);
    // The dialog is pushed left until it ends on the right edge: 1870 + 380 passes 1920, so x
    // becomes 1920 - 380 = 1540. Unlike the bottom edge, the right edge gets no gap.
    QTest::newRow("50 px from the right edge") << QPoint(1870, 200) << hd << QPoint(1540, 200);
    // 1000 + 440 passes 1080, so y becomes 1080 - 440 - 5 = 635.
    QTest::newRow("near the bottom: 5 px above it") << QPoint(100, 1000) << hd << QPoint(100, 635);
    QTest::newRow("bottom-right corner") << QPoint(1919, 1079) << hd << QPoint(1540, 635);
    // 1540 + 380 = 1920 and 640 + 440 = 1080 touch both edges without crossing them, so nothing
    // moves and the 5 pixel gap is not applied. One pixel lower, in the next row, the dialog jumps
    // up to 635.
    QTest::newRow("exactly fits: unchanged") << QPoint(1540, 640) << hd << QPoint(1540, 640);
    QTest::newRow("one pixel over the bottom") << QPoint(0, 641) << hd << QPoint(0, 635);
    // The edges are the screen's origin plus its size, 2280 and 1124 here, which gives 2280 - 380
    // = 1900 and 1124 - 440 - 5 = 679. Using the size alone would give 900 and 579 and put the
    // dialog's left edge off this screen.
    QTest::newRow("screen not at the origin") << QPoint(2000, 900) << QRect(1000, 100, 1280, 1024) << QPoint(1900, 679);
}

void PropertiesDialogTest::placesAtCursor()
{
    QFETCH(QPoint, cursor);
    QFETCH(QRect, screen);
    QTEST(Unit2::placeAtCursor(cursor, QSize(380, 440), screen), "topLeft");
}

void PropertiesDialogTest::roundsUpToClusters_data()
{
    // The values below are wrapped in quint64 and quint32 because Qt Test insists that what is
    // streamed into a row has exactly the type its column was declared with.
    QTest::addColumn<quint64>("size");
    QTest::addColumn<quint32>("cluster");
    QTest::addColumn<quint64>("rounded");
    // The result is the smallest multiple of the unit that is not below the size: 5000 bytes need
    // two units of 4096, hence 8192.
    QTest::newRow("5000 in 4096") << quint64(5000) << quint32(4096) << quint64(8192);
    QTest::newRow("8192 stays") << quint64(8192) << quint32(4096) << quint64(8192);
    QTest::newRow("0 stays 0") << quint64(0) << quint32(4096) << quint64(0);
    QTest::newRow("1 byte takes a unit") << quint64(1) << quint32(512) << quint64(512);
    // Regression: the 32-bit product of the original arithmetic wrapped for files near 4 GB.
    QTest::newRow("beyond 32 bits") << quint64(0xFFFFFFFFu) << quint32(4096) << quint64(0x100000000u);
}

void PropertiesDialogTest::roundsUpToClusters()
{
    QFETCH(quint64, size);
    QFETCH(quint32, cluster);
    // QTEST reads the expected value as the type of the actual one, so the result is converted to
    // the column's quint64 first.
    QTEST(quint64(Unit2::roundUpToClusters(size, cluster)), "rounded");
}

// ---- disks ---------------------------------------------------------------------------------------------------

void PropertiesDialogTest::trdImageFillsEveryField()
{
    DiskImageBuilder disk;
    // The label carries two trailing spaces, which the dialog must keep. The files take 2 and 27
    // sectors, 29 in all, and the counts, the write position and the free space checked below
    // follow from that.
    disk.label("SPECCY  ").addFile("boot", 'B', 10, 300, 2).addFile("game", 'C', 32768, 6912, 27);
    // Erasing marks the second file but does not give its sectors back: further down it still
    // counts among the two files, is counted once as erased, and the free space still lacks its 27
    // sectors.
    disk.eraseFile(1);
    const std::string path = load("GAME.TRD", disk.trd());
    const zxMedia::TFileInfo& file = zxMedia::media().FileInfo;

    auto dialog = makeDialog();
    QCOMPARE(dialog->objectName(), QStringLiteral("Form2"));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Property: GAME.TRD"));
    QCOMPARE(text(dialog.get(), "Edit1"), QStringLiteral("GAME"));
    QCOMPARE(text(dialog.get(), "Edit2"), QString::fromLatin1(zxMedia::TrdDescription));
    QCOMPARE(text(dialog.get(), "Edit3"), QStringLiteral("ZX Spectrum virtual floppy disk"));
    // The path consists of bytes in the host's encoding, so it is decoded as local 8-bit text
    // before it is compared.
    QCOMPARE(text(dialog.get(), "Edit4"), QString::fromLocal8Bit(m_dir->path().c_str()));
    QCOMPARE(text(dialog.get(), "Edit5"), QStringLiteral("640.0 KB (655,360 bytes)"));
    // 655360 is a whole number of any power-of-two unit up to 64 KB.
    QCOMPARE(text(dialog.get(), "Edit6"), QStringLiteral("640.0 KB (655,360 bytes)"));
    // The expected text is made with the same Utilities functions the result is compared to, from
    // the times of the loaded file. It checks which time goes into which field and how date and
    // time are joined, not how a date is formatted. The last access shows a date alone.
    const std::string writeText =
        Utilities::FileTimeToDateText(file.LastWriteTime) + ", " + Utilities::FileTimeToTimeText(file.LastWriteTime);
    QCOMPARE(text(dialog.get(), "Edit8"), utf8(writeText));
    QVERIFY(text(dialog.get(), "Edit8").contains(QStringLiteral(", ")));
    QCOMPARE(text(dialog.get(), "Edit9"), utf8(Utilities::FileTimeToDateText(file.LastAccessTime)));
    // Whether a creation time is known depends on the host's file system, so both outcomes are
    // accepted here. creationFieldEmptyWithoutCreationTime forces each of them.
    if (file.HasCreationTime) {
        QCOMPARE(text(dialog.get(), "Edit7"), utf8(Utilities::FileTimeToDateText(file.CreationTime) + ", " +
                                                   Utilities::FileTimeToTimeText(file.CreationTime)));
    } else {
        QCOMPARE(text(dialog.get(), "Edit7"), QString());
    }
    QVERIFY(!child<QCheckBox>(dialog.get(), "CheckBox1")->isChecked());

    // All three pages stay in the tab widget at fixed indexes, 0 General, 1 disk content and 2
    // tape content, and the page of the other medium kind merely has its tab hidden. Both content
    // pages bear the same title, so the index or the object name has to tell them apart.
    auto* pages = child<QTabWidget>(dialog.get(), "PageControl1");
    QCOMPARE(pages->count(), 3);
    QCOMPARE(pages->currentIndex(), 0);
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("TabSheet1"));
    QCOMPARE(pages->tabText(0), QStringLiteral("General"));
    QCOMPARE(pages->tabText(1), QStringLiteral("Content"));
    QCOMPARE(pages->tabText(2), QStringLiteral("Content"));
    QVERIFY(pages->isTabVisible(1));
    QVERIFY(!pages->isTabVisible(2));
    QCOMPARE(iconColour(dialog.get()), kIconColours[1]);

    const QStringList headings = labelTexts(dialog.get(), "TabSheet2");
    QVERIFY(headings.contains(QStringLiteral("Virtual floppy disk")));
    QVERIFY(headings.contains(QStringLiteral("Disk / format properties:")));
    QCOMPARE(text(dialog.get(), "Edit11"), QStringLiteral("TRD"));
    QCOMPARE(text(dialog.get(), "Edit10"), QStringLiteral("SPECCY  "));
    QCOMPARE(text(dialog.get(), "Edit13"), QStringLiteral("TR-DOS"));
    QCOMPARE(text(dialog.get(), "Edit12"), QStringLiteral("80 - Tracks, Double Sided"));

    // No scanned rows on a TRD, and the builder's disk is not marked by DCU.
    QCOMPARE(rowNames(dialog.get()),
             without(kFdiDcuRows, {"Erased files (scanned)", "Total files (scanned)", "Formatted sectors by DCU"}));
    QCOMPARE(rowValue(dialog.get(), "Total files"), QStringLiteral("2"));
    QCOMPARE(rowValue(dialog.get(), "Erased files"), QStringLiteral("1"));
    QCOMPARE(rowValue(dialog.get(), "Formatted by"), QStringLiteral("TR-DOS service"));
    QCOMPARE(rowValue(dialog.get(), "Total tracks"), QStringLiteral("160"));
    QCOMPARE(rowValue(dialog.get(), "Autoboot feature"), QStringLiteral("present"));
    QCOMPARE(rowValue(dialog.get(), "Write protection"), QStringLiteral("absent"));
    // Files start at track 1, sector 0 and a track has 16 sectors, so after 29 sectors the next
    // free place is one whole track and 13 sectors further: track 2, sector 13.
    QCOMPARE(rowValue(dialog.get(), "Write position"), QStringLiteral("2:013"));
    QCOMPARE(rowValue(dialog.get(), "Format: SPT"), QStringLiteral("16"));
    QCOMPARE(rowValue(dialog.get(), "Format: BPS"), QStringLiteral("256"));
    QCOMPARE(rowValue(dialog.get(), "Free sectors"), QString::number(zxMedia::media().MediaInfo.FreeSectors));
    // Ties the row checked above to a number: 160 tracks less the first leave 159 * 16 = 2544
    // sectors, and 29 of them are taken, so 2515 are free.
    QCOMPARE(zxMedia::media().MediaInfo.FreeSectors, std::uint16_t(159 * 16 - 29));

    auto* list = child<QTableWidget>(dialog.get(), "ListView1");
    // The list has its full height where CheckBox4 is hidden; an FDI image shows that box and its
    // list is 97 high instead.
    QCOMPARE(list->height(), 121);
    QVERIFY(child<QCheckBox>(dialog.get(), "CheckBox4")->isHidden());
    auto* comment = child<QLineEdit>(dialog.get(), "Edit14");
    QCOMPARE(comment->text(), QStringLiteral("not supported by format"));
    QVERIFY(!comment->isEnabled());
    QVERIFY(!child<QPushButton>(dialog.get(), "Button3")->isEnabled());
    QVERIFY(m_sink.reports.empty());
}

void PropertiesDialogTest::trdImageDisketteTypes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::newRow("0x16") << 0x16 << "80 - Tracks, Double Sided";
    QTest::newRow("0x17") << 0x17 << "40 - Tracks, Double Sided";
    QTest::newRow("0x18") << 0x18 << "80 - Tracks, Single Sided";
    QTest::newRow("0x19") << 0x19 << "40 - Tracks, Single Sided";
}

void PropertiesDialogTest::trdImageDisketteTypes()
{
    QFETCH(int, type);
    load("types.trd", DiskImageBuilder().diskType(static_cast<std::uint8_t>(type)).trd());
    auto dialog = makeDialog();
    // The second "text" is the name of the data column with the expected wording, not the helper
    // function called beside it.
    QTEST(text(dialog.get(), "Edit12"), "text");
    // An empty disk is written from track 1, sector 0.
    QCOMPARE(rowValue(dialog.get(), "Write position"), QStringLiteral("1:000"));
    QCOMPARE(rowValue(dialog.get(), "Autoboot feature"), QStringLiteral("absent"));
}

void PropertiesDialogTest::readOnlyTrdShowsWriteProtection()
{
    // Written by hand and not through load(), because the file has to lose its write permission
    // between being written and being read.
    const std::string path = m_dir->write("locked.trd", DiskImageBuilder().trd());
    QVERIFY(::chmod(path.c_str(), 0444) == 0);
    QVERIFY(zxMedia::LoadImageFile(path, zxMedia::state()) == zxMedia::LoadResult::Loaded);
    auto dialog = makeDialog();
    QVERIFY(child<QCheckBox>(dialog.get(), "CheckBox1")->isChecked());
    // The image is the builder's plain disk, for which this row would say "absent"; the missing
    // write permission of the host file alone turns it to "present".
    QCOMPARE(rowValue(dialog.get(), "Write protection"), QStringLiteral("present"));
    QVERIFY(child<QCheckBox>(dialog.get(), "CheckBox4")->isHidden());
    QVERIFY(m_sink.reports.empty());
}

void PropertiesDialogTest::fdiImageRowsAndWriteProtect_data()
{
    QTest::addColumn<int>("dcuSectors");
    // The byte as stored in the FDI image. It is independent of the host file's own read-only
    // attribute, and any value other than 0 is expected to count as protected.
    QTest::addColumn<int>("writeProtect");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("readOnlyBox");
    QTest::addColumn<QString>("protection");
    const QStringList trdos = without(kFdiDcuRows, {"Formatted sectors by DCU"});
    // 2544 is 159 tracks of 16 sectors. A count other than 0 stands for a disk formatted by DCU
    // and brings the extra row "Formatted sectors by DCU"; with 0 that row is left out and the
    // list has 12 rows.
    QTest::newRow("DCU, writable: 13 rows") << 2544 << 0 << kFdiDcuRows << false << "absent";
    QTest::newRow("TR-DOS service, writable: 12 rows") << 0 << 0 << trdos << false << "absent";
    QTest::newRow("write-protect byte 1") << 0 << 1 << trdos << true << "present";
    // Regression: a write-protect byte other than 1 ticked "Read only" while the row said "absent".
    QTest::newRow("write-protect byte 0xFF") << 2544 << 0xFF << kFdiDcuRows << true << "present";
}

void PropertiesDialogTest::fdiImageRowsAndWriteProtect()
{
    QFETCH(int, dcuSectors);
    QFETCH(int, writeProtect);
    QFETCH(QStringList, rows);
    DiskImageBuilder disk;
    // The files take 1 and 2 sectors, so writing goes on at track 1, sector 3. The first file is
    // the erased one here, and the scanned counts must still find two files with one of them
    // erased.
    disk.addFile("one", 'C', 0, 256, 1).addFile("two", 'B', 0, 512, 2).eraseFile(0);
    disk.formatMark(static_cast<std::uint16_t>(dcuSectors));
    DiskImageBuilder::FdiOptions options;
    options.writeProtect = static_cast<std::uint8_t>(writeProtect);
    options.comment = "Made in a test";
    load("disk.fdi", disk.fdi(options));

    auto dialog = makeDialog();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Property: disk.fdi"));
    QCOMPARE(text(dialog.get(), "Edit1"), QStringLiteral("disk"));
    QCOMPARE(text(dialog.get(), "Edit2"), QString::fromLatin1(zxMedia::FdiDescription));
    QCOMPARE(text(dialog.get(), "Edit11"), QStringLiteral("FDI"));
    // No label is set in this test, so this is the name the builder gives a disk by default.
    QCOMPARE(text(dialog.get(), "Edit10"), QStringLiteral("TESTDISK"));
    QCOMPARE(iconColour(dialog.get()), kIconColours[0]);
    QCOMPARE(rowNames(dialog.get()), rows);
    QCOMPARE(rowNames(dialog.get()).size(), rows.size());
    QCOMPARE(rowValue(dialog.get(), "Formatted by"),
             dcuSectors != 0 ? QStringLiteral("Disk Control Utility") : QStringLiteral("TR-DOS service"));
    if (dcuSectors != 0)
        QCOMPARE(rowValue(dialog.get(), "Formatted sectors by DCU"), QString::number(dcuSectors));
    QCOMPARE(rowValue(dialog.get(), "Total files (scanned)"), QStringLiteral("2"));
    QCOMPARE(rowValue(dialog.get(), "Erased files (scanned)"), QStringLiteral("1"));
    QCOMPARE(rowValue(dialog.get(), "Write position"), QStringLiteral("1:003"));
    QTEST(rowValue(dialog.get(), "Write protection"), "protection");

    auto* box = child<QCheckBox>(dialog.get(), "CheckBox4");
    QVERIFY(!box->isHidden());
    QCOMPARE(box->text(), QStringLiteral("Read only"));
    QTEST(box->isChecked(), "readOnlyBox");
    // Shorter than the 121 of a TRD, in the layout where the "Read only" box is shown.
    QCOMPARE(child<QTableWidget>(dialog.get(), "ListView1")->height(), 97);
    auto* comment = child<QLineEdit>(dialog.get(), "Edit14");
    QCOMPARE(comment->text(), QStringLiteral("Made in a test"));
    QVERIFY(comment->isEnabled());
    auto* pages = child<QTabWidget>(dialog.get(), "PageControl1");
    QVERIFY(pages->isTabVisible(1));
    QVERIFY(!pages->isTabVisible(2));
    QVERIFY(m_sink.reports.empty());
}

// ---- tapes ---------------------------------------------------------------------------------------------------

void PropertiesDialogTest::tapeImages_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("files");
    // Data blocks without a header. They count among the blocks but not among the files, which is
    // how a tape can have blocks and yet an empty file count.
    QTest::addColumn<int>("loneBlocks");
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("blocksText");
    QTest::addColumn<QString>("filesText");
    QTest::newRow("TAP, one file") << "game.tap" << 1 << 0 << "TAP" << 3 << "2"
                                   << "1";
    QTest::newRow("SPC, one file") << "game.spc" << 1 << 0 << "SPC" << 2 << "2"
                                   << "1";
    // Each file makes two blocks, a header and its data, so 617 files give 1,234 blocks: enough to
    // need the thousands separator in one field and not in the other. The 1,234 files of the next
    // row need it in both.
    QTest::newRow("TAP, 1,234 blocks") << "big.tap" << 617 << 0 << "TAP" << 3 << "1,234"
                                       << "617";
    QTest::newRow("SPC, 1,234 files") << "big.spc" << 1234 << 0 << "SPC" << 2 << "2,468"
                                      << "1,234";
    QTest::newRow("data blocks only: files empty") << "raw.tap" << 0 << 3 << "TAP" << 3 << "3"
                                                   << "";
    // A count of zero is shown as an empty text and not as "0".
    QTest::newRow("empty tape: both empty") << "empty.tap" << 0 << 0 << "TAP" << 3 << ""
                                            << "";
}

void PropertiesDialogTest::tapeImages()
{
    QFETCH(QString, fileName);
    QFETCH(int, files);
    QFETCH(int, loneBlocks);
    QFETCH(int, icon);
    TapeBuilder tape;
    for (int i = 0; i < files; ++i)
        tape.file("file" + std::to_string(i), 100);
    for (int i = 0; i < loneBlocks; ++i)
        tape.data(50);
    // The extension decides both which builder output is written and which loader reads it, so the
    // two have to agree.
    const bool spc = fileName.endsWith(QStringLiteral(".spc"));
    load(fileName.toStdString(), spc ? tape.spc() : tape.tap());

    auto dialog = makeDialog();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Property: ") + fileName);
    QCOMPARE(text(dialog.get(), "Edit3"), QStringLiteral("ZX Spectrum virtual tape"));
    QCOMPARE(text(dialog.get(), "Edit2"), QString::fromLatin1(spc ? zxMedia::SpcDescription : zxMedia::TapDescription));
    QTEST(text(dialog.get(), "Edit15"), "format");
    QTEST(text(dialog.get(), "Edit16"), "blocksText");
    QTEST(text(dialog.get(), "Edit17"), "filesText");
    QCOMPARE(iconColour(dialog.get()), kIconColours[static_cast<std::size_t>(icon)]);
    auto* pages = child<QTabWidget>(dialog.get(), "PageControl1");
    QVERIFY(!pages->isTabVisible(1));
    QVERIFY(pages->isTabVisible(2));
    QCOMPARE(pages->currentIndex(), 0);
    const QStringList headings = labelTexts(dialog.get(), "TabSheet3");
    QVERIFY(headings.contains(QStringLiteral("Virtual tape")));
    QVERIFY(headings.contains(QStringLiteral("Tape properties:")));
    // The property list sits on the disk page and gets no rows for a tape.
    QCOMPARE(child<QTableWidget>(dialog.get(), "ListView1")->rowCount(), 0);
    QVERIFY(m_sink.reports.empty());
}

// ---- SCL and TZX ---------------------------------------------------------------------------------------------

// An archive has files and a sum, but no disk of its own: no label, no disk type, no system sector.
void PropertiesDialogTest::sclArchiveShowsWhatItHasAndNoDiskFacts()
{
    DiskImageBuilder files;
    files.addFile("boot", 'B', 10, 300, 2).addFile("screen", 'C', 16384, 6912, 27);
    load("GAMES.SCL", files.scl());
    // Gives the sum worked out while loading, from which the checksum text below is built. The sum
    // itself is checked against a fixed number in sclChecksum.
    const zxMedia::TVMediaInfo& info = zxMedia::media().MediaInfo;
    auto dialog = makeDialog();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Property: GAMES.SCL"));
    QCOMPARE(text(dialog.get(), "Edit2"), QString::fromLatin1(zxMedia::SclDescription));
    QCOMPARE(text(dialog.get(), "Edit3"), QStringLiteral("ZX Spectrum virtual floppy disk"));
    QCOMPARE(iconColour(dialog.get()), kIconColours[4]);
    auto* pages = child<QTabWidget>(dialog.get(), "PageControl1");
    QVERIFY(pages->isTabVisible(1));
    QVERIFY(!pages->isTabVisible(2));

    QCOMPARE(text(dialog.get(), "Edit11"), QStringLiteral("SCL"));
    QCOMPARE(text(dialog.get(), "Edit13"), QStringLiteral("TR-DOS"));
    // Field and label are checked apart, since hiding the one would leave the other standing
    // alone. The name goes along as the message, so a failure says which field of the loop it was.
    for (const char* absent : {"Edit10", "Edit12"}) {
        QVERIFY2(child<QLineEdit>(dialog.get(), absent)->isHidden(), absent);
        QVERIFY2(!labelShownFor(dialog.get(), absent), absent);
    }
    QVERIFY(labelShownFor(dialog.get(), "Edit11"));
    QCOMPARE(rowNames(dialog.get()),
             (QStringList{"Autoboot feature", "Checksum", "Checksum byte order", "Size on disk", "Total files"}));
    QCOMPARE(rowValue(dialog.get(), "Checksum byte order"), QStringLiteral("low byte first"));
    QCOMPARE(rowValue(dialog.get(), "Total files"), QStringLiteral("2"));
    QCOMPARE(rowValue(dialog.get(), "Autoboot feature"), QStringLiteral("present"));
    // 2 and 27 sectors make 29, and 29 * 256 = 7,424 bytes.
    QCOMPARE(rowValue(dialog.get(), "Size on disk"), QStringLiteral("29 sectors, 7,424 bytes"));
    QCOMPARE(rowValue(dialog.get(), "Checksum"), QString::asprintf("0x%08X, right", info.SclComputedSum));
    QCOMPARE(child<QTableWidget>(dialog.get(), "ListView1")->height(), 121);
    QVERIFY(child<QCheckBox>(dialog.get(), "CheckBox4")->isHidden());
    auto* comment = child<QLineEdit>(dialog.get(), "Edit14");
    QCOMPARE(comment->text(), QStringLiteral("not supported by format"));
    QVERIFY(!comment->isEnabled());
}

#if VELTRANE_WITH_CONTAINERS
// A TR-DOS disk in a container shows the TRD's facts, and the container's own beside them.
void PropertiesDialogTest::teleDiskOfATrdosDiskAddsTheContainersFacts()
{
    DiskImageBuilder files;
    files.label("TELEDISK").addFile("boot", 'B', 10, 300, 2).addFile("screen", 'C', 16384, 6912, 27);
    imagebuilders::ContainerOptions options;
    options.comment = "dumped in a test";
    // The TRD is first taken apart into raw sectors and then wrapped as a TeleDisk file, so the
    // dialog has to find the TR-DOS disk inside the container again.
    load("GAME.TD0", imagebuilders::teleDisk(imagebuilders::rawFromTrd(files.trd()), options));
    auto dialog = makeDialog();
    QCOMPARE(text(dialog.get(), "Edit2"), QString::fromLatin1(zxMedia::Td0Description));
    QCOMPARE(text(dialog.get(), "Edit11"), QStringLiteral("TD0"));
    QCOMPARE(text(dialog.get(), "Edit10"), QStringLiteral("TELEDISK"));
    QCOMPARE(text(dialog.get(), "Edit13"), QStringLiteral("TR-DOS"));
    QCOMPARE(text(dialog.get(), "Edit12"), QStringLiteral("80 - Tracks, Double Sided"));
    QCOMPARE(iconColour(dialog.get()), kIconColours[0]);
    QCOMPARE(rowValue(dialog.get(), "Total files"), QStringLiteral("2"));
    QCOMPARE(rowValue(dialog.get(), "Total tracks"), QStringLiteral("160"));
    QCOMPARE(rowValue(dialog.get(), "Container"), QStringLiteral("TeleDisk"));
    QCOMPARE(rowValue(dialog.get(), "Cylinders"), QStringLiteral("80"));
    QCOMPARE(rowValue(dialog.get(), "Heads"), QStringLiteral("2"));
    QCOMPARE(rowValue(dialog.get(), "Sector size"), QStringLiteral("256"));
    QCOMPARE(rowValue(dialog.get(), "Sectors missing or bad"), QStringLiteral("0 missing, 0 bad"));
    // The test sets no date, so this is the one the builder writes into the image.
    QCOMPARE(rowValue(dialog.get(), "Creation date"), QStringLiteral("2024-05-17 13:02:44"));
    QCOMPARE(rowValue(dialog.get(), "TeleDisk CRC errors"), QStringLiteral("0"));
    auto* comment = child<QLineEdit>(dialog.get(), "Edit14");
    QCOMPARE(comment->text(), QStringLiteral("dumped in a test"));
    QVERIFY(comment->isEnabled());
    QVERIFY(child<QCheckBox>(dialog.get(), "CheckBox4")->isHidden());
}

// A +3 disk has no TR-DOS label or disk type; its rows say its format.
void PropertiesDialogTest::plus3DiskShowsItsFormatAndNoTrdosFields()
{
    imagebuilders::Plus3DiskBuilder plus3;
    // With blocks of 1,024 bytes the files take 3 blocks and 1 block, and each needs a single
    // directory entry, hence "2 of 64 used" below.
    plus3.add(0, "RAW", "BIN", imagebuilders::Bytes(3000, 1)).add(3, "NOTES", "TXT", imagebuilders::Bytes(100, 2));
    load("PLUS3.DSK", imagebuilders::extendedDsk(plus3.disk()));
    auto dialog = makeDialog();
    QCOMPARE(text(dialog.get(), "Edit11"), QStringLiteral("DSK"));
    QCOMPARE(text(dialog.get(), "Edit13"), QStringLiteral("+3DOS"));
    for (const char* absent : {"Edit10", "Edit12"}) {
        QVERIFY2(child<QLineEdit>(dialog.get(), absent)->isHidden(), absent);
        QVERIFY2(!labelShownFor(dialog.get(), absent), absent);
    }
    QCOMPARE(rowValue(dialog.get(), "Total files"), QStringLiteral("2"));
    QCOMPARE(rowValue(dialog.get(), "Format record"), QStringLiteral("present"));
    QCOMPARE(rowValue(dialog.get(), "Block size"), QStringLiteral("1024"));
    QCOMPARE(rowValue(dialog.get(), "Directory entries"), QStringLiteral("2 of 64 used"));
    // The two numbers state the same thing: 169 blocks of 1,024 bytes are 173,056 bytes.
    QCOMPARE(rowValue(dialog.get(), "Free space"), QStringLiteral("173,056 bytes in 169 blocks"));
    QCOMPARE(rowValue(dialog.get(), "Container"), QStringLiteral("Extended CPC DSK"));
    QCOMPARE(rowValue(dialog.get(), "Sector size"), QStringLiteral("512"));
}
#endif

void PropertiesDialogTest::sclChecksum_data()
{
    // How many bytes are taken off the end of the image. The sum is its last 4 bytes, so a cut of
    // 4 removes the whole sum and nothing else.
    QTest::addColumn<int>("cut");
    // Added to the stored sum to make it wrong without changing the files: 0x3DC + 0x1000 is
    // stored as 0x13DC, and the dialog must show that value.
    QTest::addColumn<int>("sumDelta");
    QTest::addColumn<QString>("checksum");
    // Whether a second row gives the sum worked out from the bytes. It appears when the stored sum
    // is wrong or missing, and would merely repeat the first row otherwise.
    QTest::addColumn<bool>("ofTheBytesShown");
    QTest::addColumn<bool>("highByteFirst");
    QTest::addColumn<QString>("order"); // empty: no row
    // One BASIC file of 1 sector of zeros: "SINCLAIR" (597), the count 1 and the header "a" 'B'
    // 1 1 1 (390) add up to 988, 0x3DC.
    QTest::newRow("right") << 0 << 0 << "0x000003DC, right" << false << false << "low byte first";
    // As two real archives store it: as right, no warning, and said in a row of its own.
    QTest::newRow("high byte first") << 0 << 0 << "0x000003DC, right" << false << true << "high byte first";
    QTest::newRow("wrong") << 0 << 0x1000 << "0x000013DC, wrong" << true << false << "low byte first";
    // Without a stored sum there is no byte order to speak of, so the order row must be gone as
    // well.
    QTest::newRow("missing") << 4 << 0 << "missing" << true << false << "";
}

void PropertiesDialogTest::sclChecksum()
{
    QFETCH(int, cut);
    QFETCH(int, sumDelta);
    QFETCH(bool, ofTheBytesShown);
    QFETCH(bool, highByteFirst);
    QFETCH(QString, order);
    Bytes image = DiskImageBuilder().addFile("a", 'B', 1, 1, 1).scl(static_cast<std::uint32_t>(sumDelta));
    image.resize(image.size() - static_cast<std::size_t>(cut));
    // Turns the last four bytes round, so the stored DC 03 00 00 becomes 00 00 03 DC. This makes
    // sense only while the sum is still there; no row combines it with a cut.
    if (highByteFirst)
        std::reverse(image.end() - 4, image.end());
    // load() would abort the run on any report, and two of the four rows expect one, so the image
    // is written and loaded by hand.
    const std::string path = m_dir->write("sum.scl", image);
    QVERIFY(zxMedia::LoadImageFile(path, zxMedia::state()) == zxMedia::LoadResult::Loaded);
    // A wrong or a missing sum raises exactly one report while loading; a right one raises none,
    // in either byte order.
    QCOMPARE(m_sink.reports.size(), std::size_t(sumDelta != 0 || cut != 0 ? 1 : 0));
    auto dialog = makeDialog();
    QTEST(rowValue(dialog.get(), "Checksum"), "checksum");
    QCOMPARE(rowNames(dialog.get()).contains(QStringLiteral("Checksum of the bytes")), ofTheBytesShown);
    if (ofTheBytesShown)
        QCOMPARE(rowValue(dialog.get(), "Checksum of the bytes"), QStringLiteral("0x000003DC"));
    QCOMPARE(rowNames(dialog.get()).contains(QStringLiteral("Checksum byte order")), !order.isEmpty());
    if (!order.isEmpty())
        QCOMPARE(rowValue(dialog.get(), "Checksum byte order"), order);
}

void PropertiesDialogTest::tzxTapeShowsItsVersionAndArchiveInfo()
{
    // The version, which the dialog must show as 1.13.
    TzxBuilder tzx(1, 13);
    // The ids 0 to 3 end up in Edit19 to Edit22, in that order. Ids 0 and 2 occur twice and apart
    // from each other, so the dialog has to gather the texts of one id and join them in the order
    // they are stored.
    tzx.archiveInfo({{0x00, "Manic Miner"},
                     {0x01, "Bug-Byte"},
                     {0x02, "Matthew Smith"},
                     {0x03, "1983"},
                     {0x00, "second title"},
                     {0x02, "Roger Kidd"}});
    tzx.text("Side A").tape(TapeBuilder().file("manic", 100).file("miner", 200)).pause(0);
    load("manic.tzx", tzx.tzx());
    auto dialog = makeDialog();
    QCOMPARE(text(dialog.get(), "Edit2"), QString::fromLatin1(zxMedia::TzxDescription));
    QCOMPARE(text(dialog.get(), "Edit3"), QStringLiteral("ZX Spectrum virtual tape"));
    QCOMPARE(iconColour(dialog.get()), kIconColours[5]);
    auto* pages = child<QTabWidget>(dialog.get(), "PageControl1");
    QVERIFY(!pages->isTabVisible(1));
    QVERIFY(pages->isTabVisible(2));
    QCOMPARE(text(dialog.get(), "Edit15"), QStringLiteral("TZX"));
    // One archive info block, one text, two files of two blocks each and one pause add up to 7.
    QCOMPARE(text(dialog.get(), "Edit16"), QStringLiteral("7"));
    QCOMPARE(text(dialog.get(), "Edit17"), QStringLiteral("2"));
    QCOMPARE(text(dialog.get(), "Edit18"), QStringLiteral("1.13"));
    // Every text of a kind, two authors as two titles.
    QCOMPARE(text(dialog.get(), "Edit19"), QStringLiteral("Manic Miner; second title"));
    QCOMPARE(text(dialog.get(), "Edit20"), QStringLiteral("Bug-Byte"));
    QCOMPARE(text(dialog.get(), "Edit21"), QStringLiteral("Matthew Smith; Roger Kidd"));
    QCOMPARE(text(dialog.get(), "Edit22"), QStringLiteral("1983"));
    for (const char* name : {"Edit18", "Edit19", "Edit20", "Edit21", "Edit22"}) {
        QVERIFY2(!child<QLineEdit>(dialog.get(), name)->isHidden(), name);
        QVERIFY2(labelShownFor(dialog.get(), name), name);
    }
    QVERIFY(labelTexts(dialog.get(), "TabSheet3").contains(QStringLiteral("Archive info:")));
}

void PropertiesDialogTest::tzxFieldsAreHiddenOnOtherTapes_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("TAP") << "game.tap";
    QTest::newRow("SPC") << "game.spc";
}

void PropertiesDialogTest::tzxFieldsAreHiddenOnOtherTapes()
{
    QFETCH(QString, fileName);
    const TapeBuilder tape = TapeBuilder().file("game", 10);
    load(fileName.toStdString(), fileName.endsWith(QStringLiteral(".spc")) ? tape.spc() : tape.tap());
    auto dialog = makeDialog();
    // The same five fields the TZX test expects to be shown, so a field left visible from another
    // format would be noticed together with its label.
    for (const char* name : {"Edit18", "Edit19", "Edit20", "Edit21", "Edit22"}) {
        QVERIFY2(child<QLineEdit>(dialog.get(), name)->isHidden(), name);
        QVERIFY2(!labelShownFor(dialog.get(), name), name);
    }
    for (const QLabel* label : child<QWidget>(dialog.get(), "TabSheet3")->findChildren<QLabel*>()) {
        if (label->text() == QStringLiteral("Archive info:"))
            QVERIFY(label->isHidden());
    }
    for (const char* shown : {"Edit15", "Edit16", "Edit17"})
        QVERIFY2(!child<QLineEdit>(dialog.get(), shown)->isHidden(), shown);
}

// ---- host-file facts -----------------------------------------------------------------------------------------

void PropertiesDialogTest::attributeBoxes_data()
{
    // The boxes follow three bits: 0x01 read-only, 0x02 hidden and 0x20 archive. 0x27 sets all
    // three plus 0x04, which has no box. 0x1C is 0x10 + 0x08 + 0x04, so none of the boxes may be
    // ticked.
    QTest::addColumn<quint32>("attributes");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("archive");
    QTest::newRow("none") << quint32(0) << false << false << false;
    QTest::newRow("read-only") << quint32(0x01) << true << false << false;
    QTest::newRow("hidden") << quint32(0x02) << false << true << false;
    QTest::newRow("archive") << quint32(0x20) << false << false << true;
    QTest::newRow("all three and system") << quint32(0x27) << true << true << true;
    QTest::newRow("other bits only") << quint32(0x1C) << false << false << false;
}

void PropertiesDialogTest::attributeBoxes()
{
    QFETCH(quint32, attributes);
    load("attr.tap", TapeBuilder().file("a", 10).tap());
    // Overwrites what loading found, so each combination can be tried whatever attributes the
    // host's file system supports. It has to happen before the dialog is made.
    zxMedia::state().FileInfo.Attributes = attributes;
    auto dialog = makeDialog();
    auto* readOnly = child<QCheckBox>(dialog.get(), "CheckBox1");
    auto* hidden = child<QCheckBox>(dialog.get(), "CheckBox2");
    auto* archive = child<QCheckBox>(dialog.get(), "CheckBox3");
    QCOMPARE(readOnly->text(), QStringLiteral("Read &only"));
    QCOMPARE(hidden->text(), QStringLiteral("Hi&dden"));
    QCOMPARE(archive->text(), QStringLiteral("&Archive"));
    QTEST(readOnly->isChecked(), "readOnly");
    QTEST(hidden->isChecked(), "hidden");
    QTEST(archive->isChecked(), "archive");
}

void PropertiesDialogTest::actualSizeRoundsUpToAllocationUnit()
{
    // A tape of exactly 5000 bytes: one data block of 4996 payload bytes plus its length, flag and checksum.
    const std::string path = load("size.tap", TapeBuilder().data(4996).tap());
    QCOMPARE(zxMedia::media().FileInfo.FileSize, 5000);
    const std::uint32_t cluster = Utilities::GetClusterSize(path);
    // Stops the test if the size could not be determined; the next line divides by it.
    QVERIFY(cluster > 0);
    // Whole-number division after adding cluster - 1 rounds up. With 4096: 5000 + 4095 = 9095,
    // which holds 2 whole units, so the result is 8192.
    const std::uint64_t rounded = (5000u + cluster - 1) / cluster * cluster;
    // 5000 is 8 * 625, so it is no multiple of any power of two above 8. On an ordinary file
    // system the rounded size is therefore larger, and the two size fields cannot be mistaken for
    // each other.
    QVERIFY(rounded > 5000);
    auto dialog = makeDialog();
    QCOMPARE(text(dialog.get(), "Edit5"), QStringLiteral("4 KB (5,000 bytes)"));
    QCOMPARE(text(dialog.get(), "Edit6"), utf8(Utilities::FormatByteSizeFull(static_cast<double>(rounded))));
    // The unit depends on the file system that holds the temporary directory, so the literal text
    // is compared only where it is 4096.
    if (cluster == 4096)
        QCOMPARE(text(dialog.get(), "Edit6"), QStringLiteral("8.0 KB (8,192 bytes)"));
    QVERIFY(m_sink.reports.empty());
}

void PropertiesDialogTest::actualSizeUnknownWhenClusterSizeFails()
{
    load("gone.tap", TapeBuilder().file("a", 10).tap());
    // The folder has to be missing too. With only the file gone, the dialog can still ask its
    // folder for the unit, as actualSizeKnownWhenTheImageIsGone shows.
    zxMedia::state().FileInfo.FileName = m_dir->path() + "/no such folder/gone.tap";
    auto dialog = makeDialog();
    QCOMPARE(text(dialog.get(), "Edit6"), QStringLiteral("unknown"));
    QCOMPARE(text(dialog.get(), "Edit4"), QString::fromLocal8Bit((m_dir->path() + "/no such folder").c_str()));
    // A single warning for the whole dialog, even though neither the file nor its folder can be
    // asked.
    QCOMPARE(m_sink.reports.size(), std::size_t(1));
    QCOMPARE(m_sink.reports[0].kind, veltrane::DialogType::Warning);
    // Compared letter by letter, with the two carriage returns and the spelling as the program
    // shows them.
    QCOMPARE(QString::fromStdString(m_sink.reports[0].text),
             QStringLiteral("Unit 'Utilities' reports exception. Message ID: #005\r\rCauson: GetDiskFreeSpace "
                            "function failed."));
}

void PropertiesDialogTest::actualSizeKnownWhenTheImageIsGone_data()
{
    QTest::addColumn<bool>("removed");
    QTest::newRow("renamed") << false;
    QTest::newRow("removed") << true;
}

// The image was renamed or removed after it was opened: its folder still tells the cluster size.
void PropertiesDialogTest::actualSizeKnownWhenTheImageIsGone()
{
    QFETCH(bool, removed);
    const std::string path = load("moved.tap", TapeBuilder().data(4996).tap());
    // Asks the folder and not the image, and does so while the medium is still in place, so that
    // the expected size does not rest on the file about to vanish.
    const std::uint32_t cluster = Utilities::GetClusterSize(m_dir->path());
    QVERIFY(cluster > 0);
    // Either way the path held in the medium points at nothing when the dialog is made.
    if (removed)
        QVERIFY(std::remove(path.c_str()) == 0);
    else
        QVERIFY(std::rename(path.c_str(), m_dir->file("elsewhere.tap").c_str()) == 0);
    auto dialog = makeDialog();
    const std::uint64_t rounded = (5000u + cluster - 1) / cluster * cluster;
    QCOMPARE(text(dialog.get(), "Edit6"), utf8(Utilities::FormatByteSizeFull(static_cast<double>(rounded))));
    // The title keeps the name the image was opened under, also after a rename.
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Property: moved.tap"));
    QVERIFY(m_sink.reports.empty());
}

void PropertiesDialogTest::timesThatCannotBeShownLeaveTheirTextsEmpty_data()
{
    QTest::addColumn<int>("field"); // 7 creation, 8 last write, 9 last access
    QTest::addColumn<quint64>("fileTime");
    // One warning for each text that fails. Creation and last write show a date and a time and so
    // give 2, last access shows just a date and gives 1.
    QTest::addColumn<int>("warnings");
    const quint64 year30828 = 0x7FFFFFFFFFFFFFFFull;
    const quint64 unrepresentable = 0xFFFFFFFFFFFFFFFFull; // before 1601 or past 63 bits
    QTest::newRow("creation in 30828") << 7 << year30828 << 2;
    QTest::newRow("last write in 30828") << 8 << year30828 << 2;
    QTest::newRow("last write unrepresentable") << 8 << unrepresentable << 2;
    QTest::newRow("last access unrepresentable") << 9 << unrepresentable << 1;
}

// A time without a four-digit local year shows no date or time, each text after its warning 2;
// the other times of the file are shown as ever.
void PropertiesDialogTest::timesThatCannotBeShownLeaveTheirTextsEmpty()
{
    QFETCH(int, field);
    QFETCH(quint64, fileTime);
    QFETCH(int, warnings);
    load("far.trd", DiskImageBuilder().trd());
    zxMedia::TFileInfo& file = zxMedia::state().FileInfo;
    // Forced on, because on a host without creation times the field would stay empty and the row
    // for field 7 could not be tested.
    file.HasCreationTime = true;
    // All three times start from one ordinary moment, and the line below then spoils the one under
    // test. The moment lies near the middle of 2022, so the local year is 2022 in any time zone.
    file.CreationTime = file.LastWriteTime = file.LastAccessTime = 133000000000000000ull; // 2022
    (field == 7 ? file.CreationTime : field == 8 ? file.LastWriteTime : file.LastAccessTime) = fileTime;
    auto dialog = makeDialog();
    // The field numbers of the table are the numbers in the names Edit7 to Edit9.
    for (int n = 7; n <= 9; ++n) {
        const QString shown = text(dialog.get(), qPrintable(QStringLiteral("Edit%1").arg(n)));
        if (n != field)
            QVERIFY2(shown.contains(QStringLiteral("2022")), qPrintable(shown));
        else
            QCOMPARE(shown, n == 9 ? QString() : QStringLiteral(", "));
    }
    // The count covers the whole dialog, so it also proves that the two untouched times raised no
    // warning.
    QCOMPARE(m_sink.reports.size(), std::size_t(warnings));
    for (const veltrane::Report& report : m_sink.reports) {
        QCOMPARE(report.kind, veltrane::DialogType::Warning);
        QCOMPARE(QString::fromStdString(report.text),
                 QStringLiteral("Unit 'Utilities' reports exception. Message ID: #002\r\rCauson: "
                                "FileTimeToSystemTime function failed."));
    }
}

void PropertiesDialogTest::creationFieldEmptyWithoutCreationTime()
{
    // Regression: without a creation time the field showed 1601-01-01 (file time 0), a date that is not the file's.
    load("young.trd", DiskImageBuilder().trd());
    // Clears the flag as well as the time. The flag must decide, since 0 is itself a valid file
    // time that would be shown as a date.
    zxMedia::state().FileInfo.HasCreationTime = false;
    zxMedia::state().FileInfo.CreationTime = 0;
    auto noTime = makeDialog();
    QCOMPARE(text(noTime.get(), "Edit7"), QString());
    // The last write time does not depend on the flag and must still be shown.
    QVERIFY(!text(noTime.get(), "Edit8").isEmpty());

    const std::uint64_t fileTime = 133000000000000000ull; // 2022
    zxMedia::state().FileInfo.HasCreationTime = true;
    zxMedia::state().FileInfo.CreationTime = fileTime;
    // A second dialog from the same medium, now with a time, shows that the field was empty for
    // want of a time and not because it is never filled.
    auto withTime = makeDialog();
    QCOMPARE(text(withTime.get(), "Edit7"),
             utf8(Utilities::FileTimeToDateText(fileTime) + ", " + Utilities::FileTimeToTimeText(fileTime)));
    QVERIFY(text(withTime.get(), "Edit7").contains(QStringLiteral("2022")));
}

void PropertiesDialogTest::nameWithTwoDotsKeepsInnerDot()
{
    // Only the last dot separates the extension: it picks the format and is cut from the name
    // field, while the title keeps the full file name.
    load("A.B.TRD", DiskImageBuilder().trd());
    auto dialog = makeDialog();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Property: A.B.TRD"));
    QCOMPARE(text(dialog.get(), "Edit1"), QStringLiteral("A.B"));
}

// ---- form and controls ---------------------------------------------------------------------------------------

void PropertiesDialogTest::keepsItsSizeWhateverIsAsked()
{
    load("shape.trd", DiskImageBuilder().trd());
    auto dialog = makeDialog();
    dialog->show();
    // The size is checked once the window is really up, since showing it could still change the
    // size. The two resize calls then try a larger and a smaller one.
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QCOMPARE(dialog->size(), QSize(374, 416));
    dialog->resize(600, 500);
    QCOMPARE(dialog->size(), QSize(374, 416));
    dialog->resize(100, 100);
    QCOMPARE(dialog->size(), QSize(374, 416));
    // Only the close icon: no minimize, maximize or help button on the frame.
    const Qt::WindowFlags flags = dialog->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));
    dialog->close();
}

void PropertiesDialogTest::buttonsStandRightAlignedUnderThePages()
{
    load("buttons.trd", DiskImageBuilder().trd());
    auto dialog = makeDialog();
    auto* ok = child<QPushButton>(dialog.get(), "Button1");
    auto* cancel = child<QPushButton>(dialog.get(), "Button2");
    auto* apply = child<QPushButton>(dialog.get(), "Button3");
    // The dialog is not shown here, so the positions must already be in place when the constructor
    // returns.
    QVERIFY(ok->x() < cancel->x() && cancel->x() < apply->x());
    QVERIFY(ok->y() == cancel->y() && cancel->y() == apply->y());
    // right() is the last column of the button itself, so the allowed range is 362 to 373 in a
    // form 374 wide: inside the form and at most 12 pixels from its edge.
    QVERIFY(apply->geometry().right() >= 374 - 12 && apply->geometry().right() < 374);
    QVERIFY(apply->geometry().bottom() < 416);
    QVERIFY(child<QTabWidget>(dialog.get(), "PageControl1")->geometry().bottom() < ok->y());
}

// Each field stands on the line of the label that names it, to its right.
void PropertiesDialogTest::fieldsStandBesideTheirLabels()
{
    load("labels.fdi", DiskImageBuilder().fdi());
    auto dialog = makeDialog();
    // "Image format:" stands in the list twice, once for the disk page and once for the tape page,
    // so the text alone does not identify a label.
    const struct {
        const char* label;
        const char* field;
    } pairs[] = {{"File type:", "Edit2"},       {"Description:", "Edit3"},
                 {"Location:", "Edit4"},        {"Size:", "Edit5"},
                 {"Actual size:", "Edit6"},     {"Creation time:", "Edit7"},
                 {"Last write time:", "Edit8"}, {"Last access:", "Edit9"},
                 {"Image format:", "Edit11"},   {"Disk name:", "Edit10"},
                 {"DOS type:", "Edit13"},       {"Diskette type:", "Edit12"},
                 {"Comment:", "Edit14"},        {"Image format:", "Edit15"},
                 {"Total blocks:", "Edit16"},   {"Total files:", "Edit17"}};
    for (const auto& pair : pairs) {
        const QWidget* field = child<QWidget>(dialog.get(), pair.field);
        const QLabel* beside = nullptr;
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            // The shared parent picks the label on the field's own page. It also makes the
            // comparison of positions below valid, because both are then measured from the same
            // corner.
            if (label->text() == QLatin1String(pair.label) && label->parentWidget() == field->parentWidget())
                beside = label;
        }
        QVERIFY2(beside, pair.label);
        QCOMPARE(beside->y(), field->y());
        QVERIFY2(beside->geometry().right() < field->x(), pair.label);
    }
}

// Tab passes the read-only fields by: on the General page it visits the name, the three boxes and
// the two buttons that can be pressed.
void PropertiesDialogTest::tabVisitsOnlyWhatCanBeChanged()
{
    load("tab.trd", DiskImageBuilder().trd());
    auto dialog = makeDialog();
    dialog->show();
    // Waits for the window to be active and not merely exposed, since without that no widget has
    // the focus and focusWidget() would be null in the loop below.
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    child<QLineEdit>(dialog.get(), "Edit1")->setFocus();
    const QWidget* pages = child<QTabWidget>(dialog.get(), "PageControl1");
    QStringList visited;
    // Eight steps for seven stops, so the last one proves that the round closes at the name field.
    // Button3 is disabled and therefore missing from it.
    for (int i = 0; i < 8; ++i) {
        const QWidget* focus = QApplication::focusWidget();
        // The tab bar is an inner child of the tab widget, so it is recorded under the name of its
        // parent.
        visited << (focus->parentWidget() == pages ? pages->objectName() : focus->objectName()); // its tab bar
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(visited, (QStringList{"Edit1", "CheckBox1", "CheckBox2", "CheckBox3", "Button1", "Button2", "PageControl1",
                                   "Edit1"}));
    dialog->close();
}

void PropertiesDialogTest::enterIsOkAndEscapeIsCancel()
{
    load("keys.tap", TapeBuilder().file("a", 10).tap());
    const struct {
        Qt::Key key;
        int result;
    } cases[] = {{Qt::Key_Return, QDialog::Accepted}, {Qt::Key_Escape, QDialog::Rejected}};
    // Each key gets a dialog of its own, because the first key closes the one it is sent to.
    for (const auto& c : cases) {
        auto dialog = makeDialog();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        // Sent to whatever has the focus when the dialog opens, with no button focused on purpose,
        // as when a user presses the key at once.
        QTest::keyClick(QApplication::focusWidget(), c.key);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), c.result);
    }
}

// A click on a header does not reorder the rows, a double click does not edit, and a click selects
// the whole row.
void PropertiesDialogTest::propertyListIsReadOnly()
{
    load("list.fdi", DiskImageBuilder().fdi());
    auto dialog = makeDialog();
    auto* list = child<QTableWidget>(dialog.get(), "ListView1");
    const QStringList before = rowNames(dialog.get());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // The list is on the disk page, which has to be in front before its header and cells can be
    // clicked.
    child<QTabWidget>(dialog.get(), "PageControl1")->setCurrentIndex(1);
    QHeaderView* header = list->horizontalHeader();
    // Clicked twice on purpose: the rows are in alphabetical order already, so one ascending sort
    // would leave them as they are. A second click would turn the order round and give the sorting
    // away.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionPosition(0) + 10, 5));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionPosition(0) + 10, 5));
    QCOMPARE(rowNames(dialog.get()), before);
    const QRect cell = list->visualItemRect(list->item(0, 1));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    // Looks for an editor in two ways: through the table's own record and as a line edit inside
    // its viewport, where a table places its editors. The second way is repeated after F2, the
    // usual key for editing a cell.
    QVERIFY(!list->isPersistentEditorOpen(list->item(0, 1)));
    QVERIFY(!list->viewport()->findChild<QLineEdit*>());
    QTest::keyClick(list, Qt::Key_F2);
    QVERIFY(!list->viewport()->findChild<QLineEdit*>());
    QCOMPARE(list->item(0, 0)->text(), before.front());
    // The click was on the second column, yet both cells of the row must be selected.
    QVERIFY(list->item(0, 0)->isSelected() && list->item(0, 1)->isSelected());
    dialog->close();
}

void PropertiesDialogTest::readOnlyFieldsLookLikeLabels()
{
    load("look.tap", TapeBuilder().file("a", 10).tap());
    auto dialog = makeDialog();
    for (const char* name : {"Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7", "Edit8", "Edit9", "Edit11", "Edit12",
                             "Edit13", "Edit15", "Edit16", "Edit17"}) {
        auto* field = child<QLineEdit>(dialog.get(), name);
        QVERIFY2(field->isReadOnly(), name);
        QVERIFY2(!field->hasFrame(), name);
        QVERIFY2(field->focusPolicy() == Qt::NoFocus, name);
        // Its panel lets the page show through, as under a label.
        QVERIFY2(field->palette().color(QPalette::Base).alpha() == 0, name);
    }
    // The fields that accept typing stay reachable by keyboard, even if, as with the comment of a
    // tape, there is nothing to type there.
    for (const char* name : {"Edit1", "Edit10", "Edit14"})
        QVERIFY2(child<QLineEdit>(dialog.get(), name)->focusPolicy() != Qt::NoFocus, name);
}

void PropertiesDialogTest::okAndCancelClose()
{
    load("close.trd", DiskImageBuilder().trd());
    const struct {
        const char* button;
        int result;
    } cases[] = {{"Button1", QDialog::Accepted}, {"Button2", QDialog::Rejected}};
    for (const auto& c : cases) {
        auto dialog = makeDialog();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        // The name is changed before either button is pressed, so the check on the medium's file
        // name below means something for OK as well as for Cancel.
        child<QLineEdit>(dialog.get(), "Edit1")->setText(QStringLiteral("RENAMED"));
        QTest::mouseClick(child<QPushButton>(dialog.get(), c.button), Qt::LeftButton);
        QVERIFY2(!dialog->isVisible(), c.button);
        QCOMPARE(dialog->result(), c.result);
        // Nothing typed goes anywhere.
        QCOMPARE(zxMedia::media().FileInfo.FileName, m_dir->path() + "/close.trd");
    }
    // A click on the disabled Apply changes nothing and does not close.
    auto dialog = makeDialog();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QTest::mouseClick(child<QPushButton>(dialog.get(), "Button3"), Qt::LeftButton);
    QVERIFY(dialog->isVisible());
    dialog->close();
}

void PropertiesDialogTest::closeIconCloses()
{
    load("icon.tap", TapeBuilder().file("a", 10).tap());
    auto dialog = makeDialog();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // close() sends the same close event that the icon on the frame does, so the test needs no
    // window manager to press it.
    QVERIFY(dialog->close());
    QVERIFY(!dialog->isVisible());
}

void PropertiesDialogTest::dialogOpensAtGivenPointNearEdges()
{
    load("edge.trd", DiskImageBuilder().trd());
    const QScreen* screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    const QRect area = screen->geometry();
    if (area.width() < 500 || area.height() < 500)
        QSKIP("the primary screen is smaller than the dialog");
    // Origin plus width is one past the last column. QRect::right() is one less for historical
    // reasons and would shift the expected positions by a pixel.
    const int right = area.x() + area.width();
    const int bottom = area.y() + area.height();

    TForm2 nearRight(nullptr, zxMedia::media(), m_icons, QPoint(right - 50, area.y() + 20));
    // Built from the dialog's own frame size, so the check holds with or without a frame. On a
    // screen 1920 wide and a dialog of 374 without a frame, x would be 1920 - 374 = 1546.
    QCOMPARE(nearRight.pos(), QPoint(right - nearRight.frameSize().width(), area.y() + 20));
    TForm2 nearBottom(nullptr, zxMedia::media(), m_icons, QPoint(area.x() + 30, bottom - 10));
    QCOMPARE(nearBottom.pos(), QPoint(area.x() + 30, bottom - nearBottom.frameSize().height() - 5));
    TForm2 inside(nullptr, zxMedia::media(), m_icons, QPoint(area.x() + 40, area.y() + 60));
    QCOMPARE(inside.pos(), QPoint(area.x() + 40, area.y() + 60));
}

void PropertiesDialogTest::dialogOpensAtMousePointer()
{
    load("mouse.trd", DiskImageBuilder().trd());
    const QPoint wanted(123, 77);
    QCursor::setPos(wanted);
    // Some platforms ignore a request to move the pointer, so the position is read back and the
    // test skipped if it did not take effect.
    if (QCursor::pos() != wanted)
        QSKIP("this platform cannot move the mouse pointer");
    // Without the last argument the dialog takes its place from the mouse pointer, the case that
    // makeDialog() avoids.
    TForm2 dialog(nullptr, zxMedia::media(), m_icons);
    QCOMPARE(dialog.pos(), wanted);
}

// Shown over an owner window, with the pointer low on the screen (or far right), the dialog in
// its own frame ends 5 pixels above the bottom edge (or on the right edge) and starts on the
// screen: the frame is the dialog's, whatever the owner's frame is.
void PropertiesDialogTest::shownDialogStaysAboveTheBottomEdgeInItsOwnFrame_data()
{
    QTest::addColumn<bool>("ownerShown");
    QTest::newRow("over a shown owner") << true;
    QTest::newRow("without an owner") << false;
}

void PropertiesDialogTest::shownDialogStaysAboveTheBottomEdgeInItsOwnFrame()
{
    QFETCH(bool, ownerShown);
    load("low.tap", TapeBuilder().file("a", 10).tap());
    const QRect area = QGuiApplication::primaryScreen()->geometry();
    if (area.width() < 500 || area.height() < 500)
        QSKIP("the primary screen is smaller than the dialog");
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("Owner"));
    owner.setGeometry(area.x() + 100, area.y() + 100, 400, 300);
    if (ownerShown) {
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
    }
    const int right = area.x() + area.width();
    const int bottom = area.y() + area.height();
    // The first point is too low only. The second is too low and too far right, so both
    // corrections have to work together.
    for (const QPoint cursor : {QPoint(area.x() + 30, bottom - 10), QPoint(right - 50, bottom - 60)}) {
        TForm2 dialog(ownerShown ? &owner : nullptr, zxMedia::media(), m_icons, cursor);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Under a window manager the frame comes a moment after the window is mapped.
        QTRY_COMPARE(dialog.frameGeometry().y() + dialog.frameGeometry().height(), bottom - 5);
        QVERIFY(area.contains(dialog.frameGeometry()));
        // The expected x depends on the real frame width, known only once the window is up. With a
        // screen 1920 wide, the pointer at 30 stays where it is, while at 1870 the dialog is moved
        // to end at 1920.
        if (cursor.x() + dialog.frameGeometry().width() > right)
            QCOMPARE(dialog.frameGeometry().x() + dialog.frameGeometry().width(), right);
        else
            QCOMPARE(dialog.frameGeometry().x(), cursor.x());
        dialog.close();
    }
}

// Ctrl+Tab and Ctrl+Shift+Tab go round the pages whose tabs are shown, never onto the Content page of
// the other medium kind.
void PropertiesDialogTest::controlTabReachesOnlyTheShownPages_data()
{
    QTest::addColumn<bool>("tape");
    QTest::addColumn<QString>("content");
    QTest::newRow("disk") << false << "TabSheet2";
    QTest::newRow("tape") << true << "TabSheet3";
}

void PropertiesDialogTest::controlTabReachesOnlyTheShownPages()
{
    QFETCH(bool, tape);
    QFETCH(QString, content);
    if (tape)
        load("pages.tap", TapeBuilder().file("a", 10).tap());
    else
        load("pages.trd", DiskImageBuilder().trd());
    auto dialog = makeDialog();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    auto* pages = child<QTabWidget>(dialog.get(), "PageControl1");
    child<QLineEdit>(dialog.get(), "Edit1")->setFocus();
    QStringList visited;
    // Four steps forward go twice round the two shown pages, and two steps back go round once
    // more. Landing on the hidden page would put a third name into the list.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        visited << pages->currentWidget()->objectName();
    }
    for (int i = 0; i < 2; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        visited << pages->currentWidget()->objectName();
    }
    QCOMPARE(visited, (QStringList{content, "TabSheet1", content, "TabSheet1", content, "TabSheet1"}));
    dialog->close();
}

void PropertiesDialogTest::showPropertiesDialogRunsModallyAndDestroys()
{
    load("modal.fdi", DiskImageBuilder().fdi());
    QWidget owner;
    owner.resize(600, 400);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));

    // Turns null by itself when the dialog is destroyed, which is how the destruction is noticed
    // without touching a dead object.
    QPointer<QWidget> seen;
    QString title;
    bool wasModal = false;
    // Has to be set up before the dialog is opened: ShowPropertiesDialog does not return until the
    // dialog closes, and the timer fires inside the event loop it runs. The findings are stored
    // and checked afterwards, because a failing QVERIFY in here would leave the lambda and not the
    // test.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        seen = modal;
        title = modal->windowTitle();
        wasModal = modal->isModal() && qobject_cast<TForm2*>(modal) != nullptr;
        if (auto* cancel = modal->findChild<QPushButton*>(QStringLiteral("Button2")))
            cancel->click();
    });
    // Should the timer find nothing, this one ends the loop so that the test fails instead of hanging.
    QTimer::singleShot(5000, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    Unit2::ShowPropertiesDialog(&owner, zxMedia::media(), m_icons);
    QVERIFY(wasModal);
    QCOMPARE(title, QStringLiteral("Property: modal.fdi"));
    QVERIFY(seen.isNull()); // destroyed once closed
    // Nothing may stay behind among the owner's children either, or each opening would add another
    // dialog for as long as the owner lives.
    QVERIFY(owner.findChildren<TForm2*>().isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
}

void PropertiesDialogTest::destroyingDialogLeavesIconIntact()
{
    load("keep.spc", TapeBuilder().file("a", 10).spc());
    {
        auto dialog = makeDialog();
        // Equal cache keys mean that the dialog shows the very icon it was given, number 2 for an
        // SPC tape. After the block has destroyed the dialog, the checks make sure that the
        // fixture's icon still has its pixels.
        QCOMPARE(dialog->shownIcon().cacheKey(), m_icons[2].cacheKey());
    }
    QVERIFY(!m_icons[2].isNull());
    QCOMPARE(m_icons[2].pixmap(QSize(32, 32)).toImage().pixelColor(16, 16), kIconColours[2]);
}

// ---- texts that must not be cut ------------------------------------------------------------------------------

void PropertiesDialogTest::diskLabelOfControlBytesShownInFull()
{
    // Regression: a length limit of 8 on the disk-name field cut "•(0)•(0)..." to its first 8 characters.
    std::string label("\0\x01\x7F`AB\x80\xFF", 8);
    // The label starts with a NUL, which is why its length of 8 is given explicitly above; a plain
    // C string would end up empty.
    load("label.trd", DiskImageBuilder().label(label).trd());
    auto dialog = makeDialog();
    const QString expected = display(zxMedia::ZxToDisplayText(label));
    // Pins the converted text to a literal, so the test does not merely compare the conversion
    // with itself. The 8 bytes become 21 characters, as a byte such as 0x80 is written out as a
    // bullet and its number.
    QCOMPARE(expected, QString::fromUtf8("\u2022(0)\u2020\u00A9\u00A7AB\u2022(128)\u2022(255)"));
    QCOMPARE(text(dialog.get(), "Edit10"), expected);
}

void PropertiesDialogTest::longFdiCommentShownInFull()
{
    // Regression: a comment longer than the field's typing limit of 128 was cut when shown.
    DiskImageBuilder::FdiOptions options;
    options.comment = std::string(150, 'c') + "\xA9";
    load("comment.fdi", DiskImageBuilder().fdi(options));
    auto dialog = makeDialog();
    QCOMPARE(text(dialog.get(), "Edit14"), QString(150, QLatin1Char('c')) + QChar(0xA9));
}

void PropertiesDialogTest::typingIsLimitedInCommentOnly()
{
    DiskImageBuilder::FdiOptions options;
    // Longer than the typing limit, so that the field starts out above what may be typed into it.
    options.comment = std::string(130, 'x');
    const std::string label("\0\0\0\0\0\0\0\0", 8);
    load("typing.fdi", DiskImageBuilder().label(label).fdi(options));
    auto dialog = makeDialog();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

    // Regression: the disk name refused a ninth typed character; its "Maximum 8 characters length" is a hint.
    auto* diskName = child<QLineEdit>(dialog.get(), "Edit10");
    const QString full = diskName->text();
    // Eight NUL bytes, each shown as four characters: a bullet and "(0)".
    QCOMPARE(full.size(), 32);
    diskName->setFocus();
    // Moves to the end without selecting, so the typed letter is added and does not replace the
    // text.
    diskName->end(false);
    QTest::keyClicks(diskName, QStringLiteral("Z"));
    QCOMPARE(diskName->text(), full + QLatin1Char('Z'));
    diskName->selectAll();
    QTest::keyClick(diskName, Qt::Key_Delete);
    QTest::keyClicks(diskName, QStringLiteral("ABCDEFGHIJ"));
    QCOMPARE(diskName->text(), QStringLiteral("ABCDEFGHIJ"));
    // Typing changes the field alone; the loaded medium keeps its label, and its comment as
    // checked below.
    QCOMPARE(zxMedia::media().MediaInfo.DiskName, label);

    auto* comment = child<QLineEdit>(dialog.get(), "Edit14");
    comment->selectAll();
    // The long comment is cleared first, since a field already over its limit would take no
    // further characters.
    QTest::keyClick(comment, Qt::Key_Delete);
    QTest::keyClicks(comment, QString(140, QLatin1Char('y')));
    // 140 characters were typed and the last 12 were refused.
    QCOMPARE(comment->text(), QString(128, QLatin1Char('y')));
    QCOMPARE(zxMedia::media().MediaInfo.Comment, std::string(130, 'x'));
    dialog->close();
}

// ---- pictures for a person to look at -------------------------------------------------------------------------

void PropertiesDialogTest::screenshots()
{
    // The pictures go below the build directory named by this variable; without it the test is
    // skipped and not failed, so the suite can be run by hand.
    const QByteArray binary = qgetenv("VELTRANE_BINARY_DIR");
    if (binary.isEmpty())
        QSKIP("VELTRANE_BINARY_DIR is not set");
    const QString folder = QString::fromLocal8Bit(binary) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(folder));

    DiskImageBuilder disk;
    disk.label("WORKDISK").addFile("boot", 'B', 10, 300, 2).addFile("game", 'C', 32768, 6912, 27).formatMark(2544);
    DiskImageBuilder::FdiOptions options;
    options.comment = "Copied from the 1989 master disk";
    // Each image replaces the medium of the one before. The dialogs live in blocks of their own so
    // that each is gone before the medium under it changes.
    load("Exolon.fdi", disk.fdi(options));
    {
        auto dialog = makeDialog();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        // grab() paints the dialog into a picture by itself, so what else is on the screen does
        // not matter. save() returns false if the file cannot be written, which fails the test.
        QVERIFY(dialog->grab().save(folder + QStringLiteral("/properties-general.png")));
        child<QTabWidget>(dialog.get(), "PageControl1")->setCurrentIndex(1);
        QVERIFY(dialog->grab().save(folder + QStringLiteral("/properties-disk.png")));
        dialog->close();
    }
    // 617 files give 1,234 blocks, so the picture also shows the thousands separator.
    load("Jetpac.tap", [] {
        TapeBuilder tape;
        for (int i = 0; i < 617; ++i)
            tape.file("part" + std::to_string(i), 64);
        return tape.tap();
    }());
    {
        auto dialog = makeDialog();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        // Index 2 is the tape page and index 1 the disk page, whichever of them has its tab
        // hidden.
        child<QTabWidget>(dialog.get(), "PageControl1")->setCurrentIndex(2);
        QVERIFY(dialog->grab().save(folder + QStringLiteral("/properties-tape.png")));
        dialog->close();
    }
    DiskImageBuilder files;
    // 40,000 bytes need 157 sectors of 256, because 156 hold only 39,936.
    files.addFile("boot", 'B', 10, 300, 2).addFile("Exolon", 'C', 24576, 40000, 157);
    load("Exolon.scl", files.scl());
    {
        auto dialog = makeDialog();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QVERIFY(dialog->grab().save(folder + QStringLiteral("/properties-scl-general.png")));
        child<QTabWidget>(dialog.get(), "PageControl1")->setCurrentIndex(1);
        QVERIFY(dialog->grab().save(folder + QStringLiteral("/properties-scl.png")));
        dialog->close();
    }
    TzxBuilder tzx(1, 20);
    tzx.archiveInfo(
        {{0x00, "Jetpac"}, {0x01, "Ultimate Play The Game"}, {0x02, "Tim Stamper, Chris Stamper"}, {0x03, "1983"}});
    tzx.tape(TapeBuilder().file("Jetpac", 6912)).pause(0);
    load("Jetpac.tzx", tzx.tzx());
    {
        auto dialog = makeDialog();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        child<QTabWidget>(dialog.get(), "PageControl1")->setCurrentIndex(2);
        QVERIFY(dialog->grab().save(folder + QStringLiteral("/properties-tzx.png")));
        dialog->close();
    }
}

// Supplies main() with an application object and runs the slots of the class. The .moc file is
// included below because a Q_OBJECT class defined in a .cpp file needs its generated code in the
// same translation unit.
QTEST_MAIN(PropertiesDialogTest)
#include "PropertiesDialogTest.moc"
