#include "Unit2.h"

#include <memory>
#include <string_view>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QValidator>

#include "Cp1252Text.h"
#include "HostPath.h"
#include "HostText.h"
#include "MediumFacts.h"
#include "Utilities.h"
#include "zxMedia.h"

namespace Unit2 {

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

void ShowPropertiesDialog(QWidget* owner, const zxMedia::MediaState& media, const std::array<QIcon, 6>& formatIcons)
{
    auto dialog = std::make_unique<TForm2>(owner, media, formatIcons);
    const QPointer<TForm2> alive(dialog.get());
    dialog->exec();
    // Should the owner go first, it has already destroyed the dialog with itself.
    if (!alive)
        dialog.release();
}

} // namespace Unit2

namespace {

QString fromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

void setField(QLineEdit* field, const QString& text)
{
    field->setText(text);
    field->setCursorPosition(0); // show the start of a long text, not its end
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

} // namespace

TForm2::TForm2(QWidget* parent, const zxMedia::MediaState& media, const std::array<QIcon, 6>& formatIcons)
    : TForm2(parent, media, formatIcons, QCursor::pos())
{
}

TForm2::TForm2(QWidget* parent, const zxMedia::MediaState& media, const std::array<QIcon, 6>& formatIcons,
               QPoint cursor)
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
    setSizeGripEnabled(false);
    buildControls();
    FormCreate(cursor, media, formatIcons);
}

bool TForm2::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
        placeInOwnFrame();
        break;
    default:
        break;
    }
    return handled;
}

void TForm2::placeInOwnFrame()
{
    // Once: after that the user may move the dialog where they like.
    if (m_placedInOwnFrame || !isVisible())
        return;
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    if (outer == inner)
        return; // no frame yet: a window manager frames the window a moment after it is mapped
    m_placedInOwnFrame = true;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QPoint place = Unit2::placeAtCursor(m_cursor, outer.size(), screen->geometry());
        if (place != outer.topLeft())
            move(place);
    }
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

void TForm2::FormCreate(QPoint cursor, const zxMedia::MediaState& media, const std::array<QIcon, 6>& formatIcons)
{
    const zxMedia::TFileInfo& file = media.FileInfo;
    const zxMedia::TVMediaInfo& info = media.MediaInfo;

    m_cursor = cursor;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(Unit2::placeAtCursor(cursor, outerSizeEstimate(), screen->geometry()));

    const veltrane::HostPathParts path = veltrane::SplitHostPath(file.FileName);
    Button3->setEnabled(false);
    QString title = QStringLiteral("Property: ") + veltrane::fromHostText(path.name);
    if (media.Member.InArchive)
        title += QStringLiteral(" \u00BB ") + fromUtf8(media.Member.Name);
    setWindowTitle(title);
    setField(Edit1, veltrane::fromHostText(path.name.substr(0, path.name.size() - path.extension.size())));

    CheckBox1->setChecked((file.Attributes & 0x01u) != 0);
    CheckBox2->setChecked((file.Attributes & 0x02u) != 0);
    CheckBox3->setChecked((file.Attributes & 0x20u) != 0);

    setField(Edit2, veltrane::fromCp1252(info.FormatName));
    if (info.MediaType == zxMedia::mtTape)
        setField(Edit3, QString::fromLatin1(zxMedia::TapeKindText));
    else if (info.MediaType == zxMedia::mtDisk)
        setField(Edit3, QString::fromLatin1(zxMedia::DiskKindText));
    setField(Edit4, veltrane::fromHostText(path.location));
    // The file's facts are the archive's for an image in one; FileSize is then the image's own.
    const std::int64_t hostSize = media.Member.InArchive ? media.Member.ArchiveSize : file.FileSize;
    setField(Edit5, fromUtf8(Utilities::FormatByteSizeFull(static_cast<double>(hostSize))));

    // Sizes above 2 GB would not fit the file's own 32-bit size: round up in 64 bits. The folder
    // is asked, not the file, which may have been renamed or removed since it was opened.
    const std::uint32_t cluster = Utilities::GetClusterSize(path.location);
    if (cluster == 0) {
        setField(Edit6, QStringLiteral("unknown"));
    } else {
        const auto size = static_cast<std::uint64_t>(hostSize < 0 ? 0 : hostSize);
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

    int iconIndex = -1;
    switch (info.Format) {
    case zxMedia::MediaFormat::Fdi:
        iconIndex = 0;
        CheckBox4->setVisible(true);
        ListView1->resize(ListView1->width(), 97);
        break;
    case zxMedia::MediaFormat::Trd:
        iconIndex = 1;
        CheckBox4->setVisible(false);
        ListView1->resize(ListView1->width(), 121);
        break;
    case zxMedia::MediaFormat::Spc:
        iconIndex = 2;
        break;
    case zxMedia::MediaFormat::Tap:
        iconIndex = 3;
        break;
    case zxMedia::MediaFormat::Scl:
        iconIndex = 4;
        CheckBox4->setVisible(false);
        ListView1->resize(ListView1->width(), 121);
        break;
    case zxMedia::MediaFormat::Tzx:
        iconIndex = 5;
        break;
    // A container is a dump of a floppy disk as the FDI is; a Hobeta file one file as an SCL
    // archive holds them. Neither keeps the write-protect byte that the box shows.
    case zxMedia::MediaFormat::Td0:
    case zxMedia::MediaFormat::Imd:
    case zxMedia::MediaFormat::Dsk:
        iconIndex = 0;
        CheckBox4->setVisible(false);
        ListView1->resize(ListView1->width(), 121);
        break;
    case zxMedia::MediaFormat::Hobeta:
        iconIndex = 4;
        CheckBox4->setVisible(false);
        ListView1->resize(ListView1->width(), 121);
        break;
    case zxMedia::MediaFormat::None:
        break;
    }
    if (iconIndex >= 0) {
        m_icon = formatIcons[static_cast<std::size_t>(iconIndex)];
        Image1->setPixmap(m_icon.pixmap(QSize(32, 32)));
    }

    const QString shortName = QString::fromLatin1(zxMedia::Descriptor(info.Format).shortName);
    // A hidden page is disabled too: Ctrl+Tab passes over disabled pages only, hidden or not.
    const bool disk = info.MediaType == zxMedia::mtDisk;
    const bool tape = info.MediaType == zxMedia::mtTape;
    PageControl1->setTabVisible(1, disk);
    PageControl1->setTabEnabled(1, disk);
    PageControl1->setTabVisible(2, tape);
    PageControl1->setTabEnabled(2, tape);
    if (disk) {
        setField(Edit11, shortName);
        ListView1->setSortingEnabled(false);
        ListView1->setRowCount(0);
    } else if (tape) {
        setField(Edit15, shortName);
    }
    showMediumFacts(info);
    showArchiveMember(media.Member);

    // Installed after filling, so that it limits only what the user types. The disk name has no
    // limit of its own: its 8 characters are only a hint.
    Edit14->setValidator(new TypedLengthLimit(Edit14, 128));

    // Rows stand sorted by property name, compared case-sensitively; the headers stay unclickable.
    ListView1->sortItems(0, Qt::AscendingOrder);
    PageControl1->setCurrentIndex(0);
}

QLineEdit* TForm2::factField(catalogue::FactPlace place) const
{
    using catalogue::FactPlace;
    switch (place) {
    case FactPlace::DiskLabel:
        return Edit10;
    case FactPlace::DosType:
        return Edit13;
    case FactPlace::DisketteType:
        return Edit12;
    case FactPlace::Comment:
        return Edit14;
    case FactPlace::TapeBlocks:
        return Edit16;
    case FactPlace::TapeFiles:
        return Edit17;
    case FactPlace::TzxVersion:
        return Edit18;
    case FactPlace::ArchiveTitle:
        return Edit19;
    case FactPlace::ArchivePublisher:
        return Edit20;
    case FactPlace::ArchiveAuthors:
        return Edit21;
    case FactPlace::ArchiveYear:
        return Edit22;
    case FactPlace::None:
    case FactPlace::Row:
    case FactPlace::ReadOnlyBox:
        break;
    }
    return nullptr;
}

// The medium's own facts: the rows of the property list, and the fields kept for them.
void TForm2::showMediumFacts(const zxMedia::TVMediaInfo& info)
{
    using catalogue::FactPlace;
    const std::vector<catalogue::MediumFact> facts = catalogue::MediumFacts(info);
    for (const catalogue::MediumFact& fact : facts) {
        if (fact.place == FactPlace::Row)
            AddPropertyRow(fromUtf8(fact.caption), fromUtf8(fact.text));
        else if (fact.place == FactPlace::ReadOnlyBox)
            CheckBox4->setChecked(fact.value.integer != 0);
        else if (QLineEdit* field = factField(fact.place))
            setField(field, fromUtf8(fact.text));
    }
    const auto has = [&facts](FactPlace place) { return catalogue::FindFact(facts, place) != nullptr; };
    if (info.MediaType == zxMedia::mtDisk) {
        // An archive has no disk of its own: no label and no disk type to show.
        for (const FactPlace place : {FactPlace::DiskLabel, FactPlace::DisketteType}) {
            if (!has(place))
                hideWithLabel(factField(place));
        }
        const bool commented = has(FactPlace::Comment);
        if (!commented)
            setField(Edit14, QStringLiteral("not supported by format"));
        Edit14->setEnabled(commented);
    }
    for (QWidget* control : m_tzxControls)
        control->setVisible(has(FactPlace::TzxVersion));
}

void TForm2::showArchiveMember(const zxMedia::TArchiveMember& member)
{
    if (!member.InArchive)
        return;
    TabSheet4 = new QWidget;
    TabSheet4->setObjectName(QStringLiteral("TabSheet4"));
    buildArchivePage(TabSheet4);
    PageControl1->addTab(TabSheet4, QStringLiteral("Archive"));
    setField(Edit23, fromUtf8(member.Name));
    setField(Edit24, fromUtf8(Utilities::FormatByteSizeFull(static_cast<double>(member.Size))));
    setField(Edit25, member.PackedSize < 0
                         ? QStringLiteral("unknown")
                         : fromUtf8(Utilities::FormatByteSizeFull(static_cast<double>(member.PackedSize))));
}

void TForm2::Button1Click()
{
    if (!Button3->isEnabled())
        accept();
}

void TForm2::Button2Click() { reject(); }
