#include "Unit2.h"

#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QValidator>

#include "DisplayText.h"
#include "Utilities.h"
#include "zxMedia.h"

namespace Unit2 {

HostPathParts splitHostPath(std::string_view path, PathRules rules)
{
    const std::string_view delimiters = rules == PathRules::Windows ? std::string_view("\\/:") : std::string_view("/");
    auto isFolderDelimiter = [rules](char c) { return c == '/' || (rules == PathRules::Windows && c == '\\'); };

    HostPathParts parts;
    const std::size_t last = path.find_last_of(delimiters);
    if (last == std::string_view::npos) {
        parts.name = std::string(path);
    } else {
        parts.name = std::string(path.substr(last + 1));
        // A root keeps its delimiter ("C:\", "\", "/", "//"); any other folder drops it ("C:\GAMES").
        std::size_t locationLength = last;
        if (!isFolderDelimiter(path[last]) || last == 0 || path[last - 1] == ':' || isFolderDelimiter(path[last - 1]))
            locationLength = last + 1;
        parts.location = std::string(path.substr(0, locationLength));
    }
    const std::size_t dot = parts.name.rfind('.');
    if (dot != std::string::npos)
        parts.extension = parts.name.substr(dot);
    return parts;
}

QPoint placeAtCursor(QPoint cursor, QSize outer, QRect screen)
{
    const int screenRight = screen.x() + screen.width();
    const int screenBottom = screen.y() + screen.height();
    const int left = cursor.x() + outer.width() > screenRight ? screenRight - outer.width() : cursor.x();
    const int top = cursor.y() + outer.height() > screenBottom ? screenBottom - outer.height() - 5 : cursor.y();
    return {left, top};
}

std::uint64_t roundUpToClusters(std::uint64_t fileSize, std::uint32_t clusterSize)
{
    if (clusterSize == 0)
        return fileSize;
    std::uint64_t clusters = fileSize / clusterSize;
    if (fileSize % clusterSize != 0)
        ++clusters;
    return clusters * clusterSize;
}

std::string disketteTypeText(std::uint8_t diskType)
{
    const char* tracks = nullptr;
    const char* sides = nullptr;
    switch (diskType) {
    case 0x16:
        tracks = "80";
        sides = "Double";
        break;
    case 0x17:
        tracks = "40";
        sides = "Double";
        break;
    case 0x18:
        tracks = "80";
        sides = "Single";
        break;
    case 0x19:
        tracks = "40";
        sides = "Single";
        break;
    default:
        return {};
    }
    return std::string(tracks) + " - Tracks, " + sides + " Sided";
}

void ShowPropertiesDialog(QWidget* owner, const std::array<QIcon, 4>& formatIcons)
{
    auto dialog = std::make_unique<TForm2>(owner, formatIcons);
    const QPointer<TForm2> alive(dialog.get());
    dialog->exec();
    // Should the owner go first, it has already destroyed the dialog with itself.
    if (!alive)
        dialog.release();
}

} // namespace Unit2

namespace {

// Window-1252 display text of the core, as a QString.
QString fromDisplayText(const std::string& text) { return QString::fromUtf8(veltrane::cp1252ToUtf8(text)); }

// Host paths are in the local 8-bit encoding (the ANSI code page on Windows, UTF-8 elsewhere).
QString fromHostPath(const std::string& text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Limits what the user types, like QLineEdit::setMaxLength, but never cuts a longer text that the
// program puts in: an FDI comment may be longer than the 128 characters that can be typed.
class TypedLengthLimit : public QValidator {
public:
    TypedLengthLimit(QLineEdit* edit, int limit) : QValidator(edit), m_limit(limit)
    {
        m_acceptedLength = static_cast<int>(edit->text().size());
        QObject::connect(edit, &QLineEdit::textChanged, this,
                         [this](const QString& text) { m_acceptedLength = static_cast<int>(text.size()); });
    }

    State validate(QString& input, int&) const override
    {
        const int length = static_cast<int>(input.size());
        return length <= m_limit || length <= m_acceptedLength ? Acceptable : Invalid;
    }

private:
    int m_limit;
    int m_acceptedLength = 0;
};

constexpr int kClientWidth = 374;
constexpr int kClientHeight = 416;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kMargin = 8;
constexpr int kPageControlHeight = kClientHeight - kMargin - kButtonHeight - 2 * kMargin + 2;

// Inside a page.
constexpr int kLeft = 10;
constexpr int kFieldLeft = 104;
constexpr int kRight = 344;
constexpr int kFieldHeight = 21;
constexpr int kListWidth = 337;
constexpr int kListTop = 172;

} // namespace

TForm2::TForm2(QWidget* parent, const std::array<QIcon, 4>& formatIcons) : TForm2(parent, formatIcons, QCursor::pos())
{
}

TForm2::TForm2(QWidget* parent, const std::array<QIcon, 4>& formatIcons, QPoint cursor)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form2"));
    setModal(true);
    QFont font = QApplication::font();
#ifdef Q_OS_MACOS
    font.setPointSize(11);
#else
    font.setPointSize(8);
#endif
    setFont(font);
    setFixedSize(kClientWidth, kClientHeight);
    setSizeGripEnabled(false);
    buildControls();
    FormCreate(cursor, formatIcons);
}

QLabel* TForm2::label(QWidget* page, const QString& text, int y, QLineEdit* buddy)
{
    auto* caption = new QLabel(text, page);
    caption->setObjectName(QStringLiteral("Label%1").arg(++m_labelCount));
    caption->setGeometry(kLeft, y, kFieldLeft - kLeft - 4, kFieldHeight);
    caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (buddy)
        caption->setBuddy(buddy);
    return caption;
}

QLineEdit* TForm2::readOnlyField(QWidget* page, const QString& name, int y)
{
    auto* field = new QLineEdit(page);
    field->setObjectName(name);
    field->setGeometry(kFieldLeft, y, kRight - kFieldLeft, kFieldHeight);
    field->setReadOnly(true);
    field->setFrame(false);
    // Looks like a label: no panel of its own over the page, and Tab passes it by.
    field->setFocusPolicy(Qt::NoFocus);
    QPalette colours = field->palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(colours);
    return field;
}

void TForm2::rule(QWidget* page, int y)
{
    auto* line = new QFrame(page);
    line->setObjectName(QStringLiteral("Bevel%1").arg(++m_ruleCount));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(kLeft, y, kRight - kLeft, 2);
}

void TForm2::heading(QWidget* page, const QString& text, int y, bool bold)
{
    auto* title = new QLabel(text, page);
    title->setObjectName(QStringLiteral("Label%1").arg(++m_labelCount));
    title->setAlignment(Qt::AlignCenter);
    title->setGeometry(kLeft, y, kRight - kLeft, 18);
    if (bold) {
        QFont boldFont = title->font();
        boldFont.setBold(true);
        title->setFont(boldFont);
    }
}

void TForm2::buildControls()
{
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(kMargin, kMargin, kClientWidth - 2 * kMargin, kPageControlHeight);
    PageControl1->setUsesScrollButtons(false);

    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    PageControl1->addTab(TabSheet1, QStringLiteral("General"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Content"));
    PageControl1->addTab(TabSheet3, QStringLiteral("Content"));

    buildGeneralPage(TabSheet1);
    buildDiskPage(TabSheet2);
    buildTapePage(TabSheet3);

    const int buttonTop = kClientHeight - kMargin - kButtonHeight;
    int buttonLeft = kClientWidth - kMargin - 3 * kButtonWidth - 2 * 6;
    auto makeButton = [&](const char* name, const QString& caption) {
        auto* button = new QPushButton(caption, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(buttonLeft, buttonTop, kButtonWidth, kButtonHeight);
        buttonLeft += kButtonWidth + 6;
        return button;
    };
    Button1 = makeButton("Button1", QStringLiteral("OK"));
    Button2 = makeButton("Button2", QStringLiteral("Cancel"));
    Button3 = makeButton("Button3", QStringLiteral("A&pply"));
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);

    setTabOrder(PageControl1, Edit1);
    setTabOrder(Edit1, CheckBox1);
    setTabOrder(CheckBox1, CheckBox2);
    setTabOrder(CheckBox2, CheckBox3);
    setTabOrder(CheckBox3, Edit10);
    setTabOrder(Edit10, ListView1);
    setTabOrder(ListView1, CheckBox4);
    setTabOrder(CheckBox4, Edit14);
    setTabOrder(Edit14, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);
}

void TForm2::buildGeneralPage(QWidget* page)
{
    Image1 = new QLabel(page);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(kLeft + 4, 10, 32, 32);
    Image1->setAlignment(Qt::AlignCenter);

    Edit1 = new QLineEdit(page);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(kFieldLeft - 36, 16, kRight - kFieldLeft + 36, kFieldHeight);

    rule(page, 52);
    int y = 62;
    Edit2 = readOnlyField(page, QStringLiteral("Edit2"), y);
    label(page, QStringLiteral("File type:"), y, Edit2);
    Edit3 = readOnlyField(page, QStringLiteral("Edit3"), y += 22);
    label(page, QStringLiteral("Description:"), y, Edit3);

    rule(page, y += 30);
    Edit4 = readOnlyField(page, QStringLiteral("Edit4"), y += 10);
    label(page, QStringLiteral("Location:"), y, Edit4);
    Edit5 = readOnlyField(page, QStringLiteral("Edit5"), y += 22);
    label(page, QStringLiteral("Size:"), y, Edit5);
    Edit6 = readOnlyField(page, QStringLiteral("Edit6"), y += 22);
    label(page, QStringLiteral("Actual size:"), y, Edit6);

    rule(page, y += 30);
    Edit7 = readOnlyField(page, QStringLiteral("Edit7"), y += 10);
    label(page, QStringLiteral("Creation time:"), y, Edit7);
    Edit8 = readOnlyField(page, QStringLiteral("Edit8"), y += 22);
    label(page, QStringLiteral("Last write time:"), y, Edit8);
    Edit9 = readOnlyField(page, QStringLiteral("Edit9"), y += 22);
    label(page, QStringLiteral("Last access:"), y, Edit9);

    rule(page, y += 30);
    y += 12;
    label(page, QStringLiteral("Attributes:"), y, nullptr);
    auto makeCheckBox = [&](const char* name, const QString& caption, int left, int width) {
        auto* box = new QCheckBox(caption, page);
        box->setObjectName(QString::fromLatin1(name));
        box->setGeometry(left, y, width, kFieldHeight);
        return box;
    };
    CheckBox1 = makeCheckBox("CheckBox1", QStringLiteral("Read &only"), kFieldLeft, 84);
    CheckBox2 = makeCheckBox("CheckBox2", QStringLiteral("Hi&dden"), kFieldLeft + 88, 70);
    CheckBox3 = makeCheckBox("CheckBox3", QStringLiteral("&Archive"), kFieldLeft + 162, kRight - kFieldLeft - 162);
}

void TForm2::buildDiskPage(QWidget* page)
{
    heading(page, QStringLiteral("Virtual floppy disk"), 10, true);
    int y = 34;
    Edit11 = readOnlyField(page, QStringLiteral("Edit11"), y);
    label(page, QStringLiteral("Image format:"), y, Edit11);

    Edit10 = new QLineEdit(page);
    Edit10->setObjectName(QStringLiteral("Edit10"));
    Edit10->setGeometry(kFieldLeft, y += 24, 140, kFieldHeight);
    Edit10->setToolTip(QStringLiteral("Maximum 8 characters length"));
    label(page, QStringLiteral("Disk name:"), y, Edit10);

    rule(page, y += 30);
    Edit13 = readOnlyField(page, QStringLiteral("Edit13"), y += 8);
    label(page, QStringLiteral("DOS type:"), y, Edit13);
    Edit12 = readOnlyField(page, QStringLiteral("Edit12"), y += 22);
    label(page, QStringLiteral("Diskette type:"), y, Edit12);

    rule(page, y += 28);
    heading(page, QStringLiteral("Disk / format properties:"), y + 6, false);

    ListView1 = new QTableWidget(0, 2, page);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setGeometry(kLeft - 3, kListTop, kListWidth, 97);
    ListView1->setHorizontalHeaderLabels({QStringLiteral("Property name"), QStringLiteral("Value")});
    ListView1->setColumnWidth(0, 130);
    ListView1->setColumnWidth(1, 186);
    ListView1->setShowGrid(true);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setWordWrap(false);
    ListView1->setCornerButtonEnabled(false);
    ListView1->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    ListView1->verticalHeader()->hide();
    ListView1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ListView1->verticalHeader()->setDefaultSectionSize(ListView1->fontMetrics().height() + 4);
    QHeaderView* header = ListView1->horizontalHeader();
    header->setSectionsClickable(false);
    header->setSectionsMovable(false);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    CheckBox4 = new QCheckBox(QStringLiteral("Read only"), page);
    CheckBox4->setObjectName(QStringLiteral("CheckBox4"));
    CheckBox4->setGeometry(kLeft - 3, kListTop + 97 + 3, 120, kFieldHeight);

    y = kListTop + 121 + 8;
    Edit14 = new QLineEdit(page);
    Edit14->setObjectName(QStringLiteral("Edit14"));
    Edit14->setGeometry(kFieldLeft - 30, y, kRight - kFieldLeft + 30, kFieldHeight);
    QLabel* commentLabel = label(page, QStringLiteral("Comment:"), y, Edit14);
    commentLabel->setGeometry(kLeft - 3, y, kFieldLeft - 30 - kLeft, kFieldHeight);
}

void TForm2::buildTapePage(QWidget* page)
{
    heading(page, QStringLiteral("Virtual tape"), 10, true);
    int y = 34;
    Edit15 = readOnlyField(page, QStringLiteral("Edit15"), y);
    label(page, QStringLiteral("Image format:"), y, Edit15);
    rule(page, y += 30);
    heading(page, QStringLiteral("Tape properties:"), y += 8, false);
    Edit16 = readOnlyField(page, QStringLiteral("Edit16"), y += 24);
    label(page, QStringLiteral("Total blocks:"), y, Edit16);
    Edit17 = readOnlyField(page, QStringLiteral("Edit17"), y += 22);
    label(page, QStringLiteral("Total files:"), y, Edit17);
    rule(page, y += 30);
}

QSize TForm2::outerSizeEstimate() const
{
    // The frame is not known before the window is shown; the owner's frame comes from the same
    // window manager and is the best guess at it.
    QMargins frame;
    if (const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr; owner && owner->isVisible()) {
        const QRect outer = owner->frameGeometry();
        const QRect inner = owner->geometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    }
    return {width() + frame.left() + frame.right(), height() + frame.top() + frame.bottom()};
}

void TForm2::AddPropertyRow(const QString& name, const QString& value)
{
    const int row = ListView1->rowCount();
    ListView1->insertRow(row);
    auto* caption = new QTableWidgetItem(name);
    auto* subItem = new QTableWidgetItem(value);
    caption->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    subItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    ListView1->setItem(row, 0, caption);
    ListView1->setItem(row, 1, subItem);
}

void TForm2::FormCreate(QPoint cursor, const std::array<QIcon, 4>& formatIcons)
{
    const zxMedia::TFileInfo& file = zxMedia::media().FileInfo;
    const zxMedia::TVMediaInfo& info = zxMedia::media().MediaInfo;
    auto setField = [](QLineEdit* field, const QString& text) {
        field->setText(text);
        field->setCursorPosition(0); // show the start of a long text, not its end
    };

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(Unit2::placeAtCursor(cursor, outerSizeEstimate(), screen->geometry()));

    const Unit2::HostPathParts path = Unit2::splitHostPath(file.FileName);
    Button3->setEnabled(false);
    setWindowTitle(QStringLiteral("Property: ") + fromHostPath(path.name));
    setField(Edit1, fromHostPath(path.name.substr(0, path.name.size() - path.extension.size())));

    CheckBox1->setChecked((file.Attributes & 0x01u) != 0);
    CheckBox2->setChecked((file.Attributes & 0x02u) != 0);
    CheckBox3->setChecked((file.Attributes & 0x20u) != 0);

    setField(Edit2, fromDisplayText(info.FormatName));
    if (info.MediaType == zxMedia::mtTape)
        setField(Edit3, QString::fromLatin1(zxMedia::TapeKindText));
    else if (info.MediaType == zxMedia::mtDisk)
        setField(Edit3, QString::fromLatin1(zxMedia::DiskKindText));
    setField(Edit4, fromHostPath(path.location));
    const auto fileSize = static_cast<double>(file.FileSize);
    setField(Edit5, fromUtf8(Utilities::FormatByteSizeFull(fileSize)));

    // Sizes above 2 GB would not fit the file's own 32-bit size: round up in 64 bits. The folder
    // is asked, not the file, which may have been renamed or removed since it was opened.
    const std::uint32_t cluster = Utilities::GetClusterSize(path.location);
    if (cluster == 0) {
        setField(Edit6, QStringLiteral("unknown"));
    } else {
        const auto size = static_cast<std::uint64_t>(file.FileSize < 0 ? 0 : file.FileSize);
        setField(Edit6,
                 fromUtf8(Utilities::FormatByteSizeFull(static_cast<double>(Unit2::roundUpToClusters(size, cluster)))));
    }

    auto dateAndTime = [](std::uint64_t fileTime) {
        return fromUtf8(Utilities::FileTimeToDateText(fileTime) + ", " + Utilities::FileTimeToTimeText(fileTime));
    };
    // Where the file system keeps no creation time, any date shown would not be the file's.
    if (file.HasCreationTime)
        setField(Edit7, dateAndTime(file.CreationTime));
    setField(Edit8, dateAndTime(file.LastWriteTime));
    setField(Edit9, fromUtf8(Utilities::FileTimeToDateText(file.LastAccessTime)));

    const bool isFdi = info.FormatName == zxMedia::FdiDescription;
    int iconIndex = -1;
    if (isFdi) {
        iconIndex = 0;
        CheckBox4->setVisible(true);
        ListView1->resize(kListWidth, 97);
    } else if (info.FormatName == zxMedia::TrdDescription) {
        iconIndex = 1;
        CheckBox4->setVisible(false);
        ListView1->resize(kListWidth, 121);
    } else if (info.FormatName == zxMedia::SpcDescription) {
        iconIndex = 2;
    } else if (info.FormatName == zxMedia::TapDescription) {
        iconIndex = 3;
    }
    if (iconIndex >= 0) {
        m_icon = formatIcons[static_cast<std::size_t>(iconIndex)];
        Image1->setPixmap(m_icon.pixmap(QSize(32, 32)));
    }

    const QString shortName = fromDisplayText(info.FormatName.substr(0, 3));
    PageControl1->setTabVisible(1, info.MediaType == zxMedia::mtDisk);
    PageControl1->setTabVisible(2, info.MediaType == zxMedia::mtTape);
    if (info.MediaType == zxMedia::mtDisk) {
        setField(Edit11, shortName);
        setField(Edit10, fromDisplayText(zxMedia::ZxToDisplayText(info.DiskName)));
        setField(Edit13, QStringLiteral("TR-DOS"));
        setField(Edit12, QString::fromLatin1(Unit2::disketteTypeText(info.DiskType).c_str()));

        ListView1->setSortingEnabled(false);
        ListView1->setRowCount(0);
        auto number = [](unsigned value) { return QString::number(value); };
        auto presence = [](bool present) { return present ? QStringLiteral("present") : QStringLiteral("absent"); };
        AddPropertyRow(QStringLiteral("Total files"), number(info.FilesTotal));
        AddPropertyRow(QStringLiteral("Erased files"), number(info.FilesErased));
        AddPropertyRow(QStringLiteral("Formatted by"), fromDisplayText(info.FormattedBy));
        AddPropertyRow(QStringLiteral("Total tracks"), number(info.TrackCount));
        AddPropertyRow(QStringLiteral("Autoboot feature"), presence(info.Autoboot == 1));
        // An FDI keeps its write-protect byte as stored, and any byte but 0 protects the disk: the row
        // agrees with the "Read only" box below it.
        AddPropertyRow(QStringLiteral("Write protection"), presence(info.WriteProtected != 0));
        AddPropertyRow(QStringLiteral("Write position"),
                       number(info.FirstFreeTrack) + QLatin1Char(':') +
                           QStringLiteral("%1").arg(info.FirstFreeSector, 3, 10, QLatin1Char('0')));
        AddPropertyRow(QStringLiteral("Format: SPT"), number(info.SectorsPerTrack));
        AddPropertyRow(QStringLiteral("Format: BPS"), number(info.BytesPerSector));
        if (info.FormattedBy == "Disk Control Utility")
            AddPropertyRow(QStringLiteral("Formatted sectors by DCU"), number(info.DcuSectors));
        AddPropertyRow(QStringLiteral("Free sectors"), number(info.FreeSectors));

        if (isFdi) {
            setField(Edit14, fromDisplayText(info.Comment));
            Edit14->setEnabled(true);
            CheckBox4->setChecked(info.WriteProtected != 0);
            AddPropertyRow(QStringLiteral("Total files (scanned)"), number(info.FilesScanned));
            AddPropertyRow(QStringLiteral("Erased files (scanned)"), number(info.ErasedScanned));
        } else {
            setField(Edit14, QStringLiteral("not supported by format"));
            Edit14->setEnabled(false);
        }
    } else if (info.MediaType == zxMedia::mtTape) {
        setField(Edit15, shortName);
        setField(Edit16, fromUtf8(Utilities::FormatGroupedNumber(info.TapeBlockCount)));
        setField(Edit17, fromUtf8(Utilities::FormatGroupedNumber(info.TapeFileCount)));
    }

    // Installed after filling, so that it limits only what the user types. The disk name has no
    // limit of its own: its 8 characters are only a hint.
    Edit14->setValidator(new TypedLengthLimit(Edit14, 128));

    // Rows stand sorted by property name, compared case-sensitively; the headers stay unclickable.
    ListView1->sortItems(0, Qt::AscendingOrder);
    PageControl1->setCurrentIndex(0);
}

void TForm2::Button1Click()
{
    if (!Button3->isEnabled())
        accept();
}

void TForm2::Button2Click() { reject(); }
