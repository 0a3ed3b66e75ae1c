// The controls of the properties dialog, laid out in client pixels as the pages show them.
#include <QCheckBox>
#include <QFont>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include "Unit2.h"

namespace {

constexpr int kClientWidth = 374;
constexpr int kClientHeight = 416;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kMargin = 8;
// The page control starts at kMargin, so with 369 pixels it ends at 377, 6 above the buttons,
// whose top is 416 - 8 - 25 = 383. A change to the button height or the margin moves both.
constexpr int kPageControlHeight = kClientHeight - kMargin - kButtonHeight - 2 * kMargin + 2;

// Inside a page.
constexpr int kLeft = 10;
constexpr int kFieldLeft = 104;
constexpr int kRight = 344;
constexpr int kFieldHeight = 21;
// The list starts 3 pixels left of kLeft, at 7, so a width of 337 ends it exactly at kRight.
constexpr int kListWidth = 337;
// A fixed place, not derived from the running y of buildDiskPage: rows added or moved above the
// list need this changed by hand.
constexpr int kListTop = 172;

} // namespace

// The caption takes 90 pixels from kLeft and so stops 4 short of the field column; a field placed
// further left needs the caption's geometry set again. The buddy must already exist, since
// hideWithLabel later finds the caption by it alone. Null is for a caption that belongs to no
// single field.
QLabel* TForm2::label(QWidget* page, const QString& text, int y, QLineEdit* buddy)
{
    auto* caption = new QLabel(text, page);
    // Shares its counter with heading(), so the numbers follow the order of creation over all
    // pages, and a caption inserted early renames those made after it.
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
    // palette() hands out a copy, so the changed colours take effect only through the setPalette
    // below.
    QPalette colours = field->palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(colours);
    return field;
}

// The field is made first because its caption needs it as buddy. y is passed by value: callers
// advance their own y inside the argument, and field and caption get the same row.
QLineEdit* TForm2::captionedField(QWidget* page, const QString& name, const QString& caption, int y,
                                  QList<QWidget*>* group)
{
    QLineEdit* field = readOnlyField(page, name, y);
    QLabel* text = label(page, caption, y, field);
    if (group)
        *group << field << text;
    return field;
}

QFrame* TForm2::rule(QWidget* page, int y)
{
    auto* line = new QFrame(page);
    line->setObjectName(QStringLiteral("Bevel%1").arg(++m_ruleCount));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(kLeft, y, kRight - kLeft, 2);
    return line;
}

QLabel* TForm2::heading(QWidget* page, const QString& text, int y, bool bold)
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
    return title;
}

// Looks through the page's labels for the one whose buddy is the field, so no separate pointer to
// the caption is kept. The field must not be null: factField returns nullptr for some places, but
// showMediumFacts passes only two that have fields.
void TForm2::hideWithLabel(QLineEdit* field)
{
    field->hide();
    for (QLabel* caption : field->parentWidget()->findChildren<QLabel*>()) {
        if (caption->buddy() == field)
            caption->hide();
    }
}

// Must run before FormCreate, which fills these controls, and after the constructor's setFont,
// because the list's row height is measured here. Everything stands at absolute positions without
// layouts.
void TForm2::buildControls()
{
    // Also gives the dialog its final size before it is shown, which outerSizeEstimate reads
    // through width() and height().
    setFixedSize(kClientWidth, kClientHeight);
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
    // addTab takes ownership of the parentless pages. The order is fixed: FormCreate shows or
    // hides the disk page as index 1 and the tape page as index 2, so of the two pages with the
    // same title at most one is seen.
    PageControl1->addTab(TabSheet1, QStringLiteral("General"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Content"));
    PageControl1->addTab(TabSheet3, QStringLiteral("Content"));

    buildGeneralPage(TabSheet1);
    buildDiskPage(TabSheet2);
    buildTapePage(TabSheet3);

    const int buttonTop = kClientHeight - kMargin - kButtonHeight;
    // Three buttons with gaps of 6, flush with the right margin: the lefts are 129, 210 and 291,
    // and the last ends at 366 = 374 - 8.
    int buttonLeft = kClientWidth - kMargin - 3 * kButtonWidth - 2 * 6;
    // Captures buttonLeft by reference and advances it, so the order of the calls is the order on
    // screen.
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

    // A chain in which each call starts from the widget that ended the one before; a new control
    // has to be linked in on both sides. It comes last because setTabOrder needs existing widgets
    // of one window. The fields from readOnlyField are left out, as they take no focus.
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

// y runs down the page: the file type is at 62, the rules below it at 114, 198 and 282, and the
// attributes at 294.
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
    Edit2 = captionedField(page, QStringLiteral("Edit2"), QStringLiteral("File type:"), y);
    Edit3 = captionedField(page, QStringLiteral("Edit3"), QStringLiteral("Description:"), y += 22);

    rule(page, y += 30);
    Edit4 = captionedField(page, QStringLiteral("Edit4"), QStringLiteral("Location:"), y += 10);
    Edit5 = captionedField(page, QStringLiteral("Edit5"), QStringLiteral("Size:"), y += 22);
    Edit6 = captionedField(page, QStringLiteral("Edit6"), QStringLiteral("Actual size:"), y += 22);

    rule(page, y += 30);
    Edit7 = captionedField(page, QStringLiteral("Edit7"), QStringLiteral("Creation time:"), y += 10);
    Edit8 = captionedField(page, QStringLiteral("Edit8"), QStringLiteral("Last write time:"), y += 22);
    Edit9 = captionedField(page, QStringLiteral("Edit9"), QStringLiteral("Last access:"), y += 22);

    rule(page, y += 30);
    y += 12;
    label(page, QStringLiteral("Attributes:"), y, nullptr);
    // Reads y by reference, so all boxes stand on the row of the caption above. Across, they cover
    // 104 to 188, 192 to 262 and 266 to 344, with the last width derived so that it ends at
    // kRight.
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
    Edit11 = captionedField(page, QStringLiteral("Edit11"), QStringLiteral("Image format:"), y);

    Edit10 = new QLineEdit(page);
    Edit10->setObjectName(QStringLiteral("Edit10"));
    // y advances to 58 inside this call, and the caption below relies on the new value.
    Edit10->setGeometry(kFieldLeft, y += 24, 140, kFieldHeight);
    Edit10->setToolTip(QStringLiteral("Maximum 8 characters length"));
    label(page, QStringLiteral("Disk name:"), y, Edit10);

    rule(page, y += 30);
    Edit13 = captionedField(page, QStringLiteral("Edit13"), QStringLiteral("DOS type:"), y += 8);
    Edit12 = captionedField(page, QStringLiteral("Edit12"), QStringLiteral("Diskette type:"), y += 22);

    rule(page, y += 28);
    // Passes y + 6 without advancing y: the heading covers 152 to 170 and ends 2 pixels above
    // kListTop.
    heading(page, QStringLiteral("Disk / format properties:"), y + 6, false);

    ListView1 = new QTableWidget(0, 2, page);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    // The height of 97 leaves room for CheckBox4 below. For disk formats without that box
    // FormCreate hides it and stretches the list to 121, down to 293, which is also where the box
    // would end.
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
    // Measured once from the font the list has now; a later change of font would not change the
    // row height.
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

    // Counted from the taller list, so the comment row stands at 301 whichever height FormCreate
    // chooses.
    y = kListTop + 121 + 8;
    Edit14 = new QLineEdit(page);
    Edit14->setObjectName(QStringLiteral("Edit14"));
    Edit14->setGeometry(kFieldLeft - 30, y, kRight - kFieldLeft + 30, kFieldHeight);
    QLabel* commentLabel = label(page, QStringLiteral("Comment:"), y, Edit14);
    // This field starts at 74, left of the usual column, and the 90 pixels that label() gives
    // would run under it. The caption is narrowed to 64, from 7 to 71.
    commentLabel->setGeometry(kLeft - 3, y, kFieldLeft - 30 - kLeft, kFieldHeight);
}

// Whatever joins m_tzxControls is shown or hidden as one by showMediumFacts, depending on whether
// the facts include a TZX version. A control added to the lower part must join the list too, or it
// stays visible on other tapes.
void TForm2::buildTapePage(QWidget* page)
{
    heading(page, QStringLiteral("Virtual tape"), 10, true);
    int y = 34;
    Edit15 = captionedField(page, QStringLiteral("Edit15"), QStringLiteral("Image format:"), y);
    rule(page, y += 30);
    heading(page, QStringLiteral("Tape properties:"), y += 8, false);
    Edit16 = captionedField(page, QStringLiteral("Edit16"), QStringLiteral("Total blocks:"), y += 24);
    Edit17 = captionedField(page, QStringLiteral("Edit17"), QStringLiteral("Total files:"), y += 22);
    rule(page, y += 30);

    Edit18 = captionedField(page, QStringLiteral("Edit18"), QStringLiteral("TZX version:"), y += 8, &m_tzxControls);
    // rule() and heading() take no group, so their results are added here by hand. The rule above
    // the version stays out and is shown for every tape.
    m_tzxControls << rule(page, y += 30);
    m_tzxControls << heading(page, QStringLiteral("Archive info:"), y += 8, false);
    Edit19 = captionedField(page, QStringLiteral("Edit19"), QStringLiteral("Title:"), y += 24, &m_tzxControls);
    Edit20 = captionedField(page, QStringLiteral("Edit20"), QStringLiteral("Publisher:"), y += 22, &m_tzxControls);
    Edit21 = captionedField(page, QStringLiteral("Edit21"), QStringLiteral("Authors:"), y += 22, &m_tzxControls);
    Edit22 = captionedField(page, QStringLiteral("Edit22"), QStringLiteral("Year:"), y += 22, &m_tzxControls);
}

// Made only for an image in an archive: the other images keep their three pages.
void TForm2::buildArchivePage(QWidget* page)
{
    // Called from showArchiveMember while the dialog is being filled, so Edit23 to Edit25 stay
    // null for an image outside an archive. All three are read-only and take no focus, so the tab
    // chain needs no link to them.
    heading(page, QStringLiteral("Image in an archive"), 10, true);
    int y = 34;
    Edit23 = captionedField(page, QStringLiteral("Edit23"), QStringLiteral("Member:"), y);
    rule(page, y += 30);
    Edit24 = captionedField(page, QStringLiteral("Edit24"), QStringLiteral("Size:"), y += 10);
    Edit25 = captionedField(page, QStringLiteral("Edit25"), QStringLiteral("Packed size:"), y += 22);
}
