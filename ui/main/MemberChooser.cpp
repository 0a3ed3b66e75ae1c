/*
 * Asks the user to pick one image out of an archive. The constructor adds one row for each image
 * in the order given and never sorts them, so a row's number is also the image's index; setCurrent
 * and chosen both rely on this. ChooseArchiveImage builds the dialog, moves the highlight, runs it
 * until it closes and then reads the answer from the same object.
 */
#include "MemberChooser.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "Utilities.h"

namespace Unit1 {

namespace {

QString fromUtf8(const std::string& text)
{
    // The length is passed on, so the text is not cut at a zero byte.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

TMemberChooser::TMemberChooser(QWidget* parent, const QString& archiveName,
                               const std::vector<zxMedia::ArchiveImage>& images)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("MemberChooser"));
    setWindowTitle(QStringLiteral("Open image from ") + archiveName);
    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(QStringLiteral("The archive holds %1 images. Open:").arg(images.size()), this);
    layout->addWidget(caption);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("MemberList"));
    m_list->setColumnCount(3);
    m_list->setHeaderLabels({QStringLiteral("Member"), QStringLiteral("Format"), QStringLiteral("Size")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAllColumnsShowFocus(true);
    // Stretching the last section would override the fitted width of the size column; the member
    // column takes the spare width instead.
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_list->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    for (const zxMedia::ArchiveImage& image : images) {
        auto* row = new QTreeWidgetItem(m_list);
        row->setText(0, fromUtf8(image.name));
        row->setText(1, image.format != nullptr ? QString::fromLatin1(image.format->shortName) : QString());
        // Only a negative size means unknown; 0 is formatted as a real size.
        row->setText(2, image.size < 0 ? QStringLiteral("unknown")
                                       : fromUtf8(Utilities::FormatByteSizeFull(static_cast<double>(image.size))));
        row->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    layout->addWidget(m_list);
    caption->setBuddy(m_list);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("MemberButtons"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Enter in the list opens the current image, as a double click does; Escape cancels.
    connect(m_list, &QTreeWidget::itemActivated, this, [this] { accept(); });
    buttons->button(QDialogButtonBox::Open)->setDefault(true);

    // With no images no row is made current, so chosen() gives nothing even after Open.
    if (!images.empty())
        setCurrent(0);
    m_list->setFocus();
    resize(480, 320);
}

void TMemberChooser::setCurrent(std::size_t index)
{
    // topLevelItem gives null for an index past the last row, so such a call keeps the highlight
    // where it was.
    if (QTreeWidgetItem* row = m_list->topLevelItem(static_cast<int>(index))) {
        m_list->setCurrentItem(row);
        m_list->scrollToItem(row);
    }
}

std::optional<std::size_t> TMemberChooser::chosen() const
{
    QTreeWidgetItem* row = m_list->currentItem();
    // The current row outlives a cancel, so the dialog's result has to be checked as well.
    if (result() != QDialog::Accepted || row == nullptr)
        return std::nullopt;
    return static_cast<std::size_t>(m_list->indexOfTopLevelItem(row));
}

std::optional<std::size_t> ChooseArchiveImage(QWidget* parent, const QString& archiveName,
                                              const std::vector<zxMedia::ArchiveImage>& images, std::size_t current)
{
    TMemberChooser chooser(parent, archiveName, images);
    chooser.setCurrent(current);
    chooser.exec();
    return chooser.chosen();
}

} // namespace Unit1
