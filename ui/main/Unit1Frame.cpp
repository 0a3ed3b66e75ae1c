// The frame of the main window: the toolbar, the table, the status bar and the menus, with the
// menu items that depend on the medium shown.
#include <algorithm>
#include <string_view>

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include "CatalogueModel.h"
#include "CatalogueRows.h"
#include "CatalogueView.h"
#include "FrameStyle.h"
#include "Unit1.h"
#include "Vars.h"
#include "zxMedia.h"

namespace Unit1 {

namespace {

// The sort submenu in its order, then the view option of the Options menu: what each item is
// called, shows, chooses and runs. Items with a caption per medium get it from UpdateMenus;
// before any image the sort items show the disk's.
struct TMenuTableItem {
    const char* objectName;
    const char* caption;     // at start, and for a disk when a tape has its own
    const char* tapeCaption; // nullptr: the caption never changes
    std::uint16_t key;       // the sort flag chosen; 0 for the view option
    void (TForm1::*click)();
};

constexpr TMenuTableItem MenuTable[] = {
    {"SortbyName1", "by &Name", nullptr, catalogue::sfByName, &TForm1::SortbyName1Click},
    {"SortbyType1", "by &Type", nullptr, catalogue::sfByType, &TForm1::SortbyType1Click},
    {"SortbyStart1", "by &Start", nullptr, catalogue::sfByStart, &TForm1::SortbyStart1Click},
    {"SortbySize1", "by Si&ze", nullptr, catalogue::sfBySize, &TForm1::SortbySize1Click},
    {"VarSortby1", "by &Position", "by &Basic size", catalogue::sfByVar1, &TForm1::VarSortby1Click},
    {"VarSortby2", "by &Length in sectors", "by B&lock size", catalogue::sfByVar2, &TForm1::VarSortby2Click},
    {"SortbyNativeFileType1", "by &Native file type", nullptr, catalogue::sfByNativeType,
     &TForm1::SortbyNativeFileType1Click},
    {"SortbyOriginalOrder1", "by &Original order", nullptr, catalogue::sfOriginalOrder,
     &TForm1::SortbyOriginalOrder1Click},
    {"VarOptionsSubMenuItem1", "Show &erased files", "Show  &headers size", 0, &TForm1::VarOptionsSubMenuItem1Click},
};
constexpr std::size_t ViewOptionRow = std::size(MenuTable) - 1;

constexpr std::uint16_t sortKeyOf(std::string_view objectName)
{
    for (const TMenuTableItem& item : MenuTable) {
        if (objectName == item.objectName)
            return item.key;
    }
    return 0;
}

QAction* named(QAction* action, const char* name)
{
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

} // namespace

void TForm1::buildControls()
{
    setObjectName(QStringLiteral("Form1"));
    setMinimumSize(300, 200);
    setWindowTitle(QString::fromLatin1(Vars::ProductName));
    // The toolbar is part of the frame: no menu to hide it.
    setContextMenuPolicy(Qt::NoContextMenu);
    buildToolBar();
    buildListView();

    m_statusBar = new TStatusBar(this);
    m_statusBar->setLampPictures(&m_pictures.StatusLamps);
    setStatusBar(m_statusBar);
    connect(m_statusBar, &TStatusBar::clickedAt, this, &TForm1::StatusBar1Click);

    buildMainMenu();
    auto* style = new TFrameStyle;
    style->setParent(this);
    m_sortMenu->setStyle(style);
    m_listView->horizontalHeader()->setStyle(style);
    m_openDialog.title = QStringLiteral("Open ZX media");
    resize(DefaultWindowWidth, DefaultWindowHeight);
}

void TForm1::buildToolBar()
{
    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    // A button on a toolbar is drawn at the toolbar's icon size, not its own: this one leaves
    // every glyph at its own size up to the room above the caption (the style's 24 x 24 would
    // shrink the 32 x 32 ones).
    toolBar->setIconSize(ButtonGlyphRoom);
    toolBar->setFixedHeight(64);
    toolBar->setContentsMargins(0, 0, 0, 0);
    toolBar->layout()->setSpacing(0);
    toolBar->layout()->setContentsMargins(1, 1, 1, 1);
    addToolBar(Qt::TopToolBarArea, toolBar);
    const char* const captions[3] = {"New", "Open", "Utils"};
    for (int n = 0; n < 3; ++n) {
        auto* button = new QToolButton(toolBar);
        button->setObjectName(QStringLiteral("SpeedButton%1").arg(n + 1));
        button->setText(QString::fromLatin1(captions[n]));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setFixedSize(56, 56);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        toolBar->addWidget(button);
        m_speedButtons[static_cast<std::size_t>(n)] = button;
    }
    connect(m_speedButtons[0], &QToolButton::clicked, this, &TForm1::SpeedButton1Click);
    connect(m_speedButtons[1], &QToolButton::clicked, this, &TForm1::SpeedButton2Click);
    connect(m_speedButtons[2], &QToolButton::clicked, this, &TForm1::SpeedButton3Click);
}

void TForm1::buildListView()
{
    m_listView = new TCatalogueView(this);
    m_listView->setObjectName(QStringLiteral("ListView1"));
    m_model = new CatalogueModel(m_media, m_pictures.ImageList16, this);
    m_model->setObjectName(QStringLiteral("CatalogueModel"));
    m_model->setGhostColour(m_listView->palette().color(QPalette::Disabled, QPalette::Text));
    m_listView->setModel(m_model);
    m_listView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_listView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows can be dragged out; nothing here takes a drop.
    m_listView->setDragEnabled(true);
    m_listView->setDragDropMode(QAbstractItemView::DragOnly);
    m_listView->setAcceptDrops(false);
    m_listView->setDefaultDropAction(Qt::CopyAction);
    m_listView->setShowGrid(false);
    m_listView->setWordWrap(false);
    m_listView->setCornerButtonEnabled(false);
    m_listView->setTabKeyNavigation(false);
    m_listView->setIconSize(QSize(TImageList::Size, TImageList::Size));
    m_listView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView* rows = m_listView->verticalHeader();
    rows->hide();
    // One fixed row height: a million rows are laid out without measuring one of them.
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(std::max(TImageList::Size + 2, m_listView->fontMetrics().height() + 4));
    QHeaderView* header = m_listView->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSectionsMovable(false);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setMinimumSectionSize(8);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->hide();
    connect(header, &QHeaderView::sectionClicked, this, &TForm1::ListView1ColumnClick);
    connect(m_listView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_suppressSelectionSummary)
            ShowSelectionSummary();
    });
    buildRowActions();
    setCentralWidget(m_listView);
}

void TForm1::buildMainMenu()
{
    auto* mainMenu = new QMenuBar(this);
    mainMenu->setObjectName(QStringLiteral("MainMenu1"));
    setMenuBar(mainMenu);

    QMenu* fileMenu = mainMenu->addMenu(QStringLiteral("&File"));
    named(fileMenu->menuAction(), "CloseMenuItem1");
    QAction* newImageItem = named(fileMenu->addAction(QStringLiteral("&New Image...")), "NewImageSubMenuItem1");
    newImageItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    newImageItem->setEnabled(false);
    QAction* openImageItem = named(fileMenu->addAction(QStringLiteral("&Open Image...")), "OpenImageSubMenuItem1");
    openImageItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    m_closeImageItem = named(fileMenu->addAction(QStringLiteral("&Close Image")), "CloseImageSubMenuItem1");
    named(fileMenu->addSeparator(), "None1");
    m_exitItem = named(fileMenu->addAction(QStringLiteral("E&xit")), "ExitSubMenuItem1");
    m_actionsItem = named(mainMenu->addAction(QStringLiteral("&Actions")), "ActionsMenuItem1");
    QMenu* optionsMenu = mainMenu->addMenu(QStringLiteral("&Options"));
    named(optionsMenu->menuAction(), "OptionsMenuItem1");
    named(optionsMenu->addAction(QStringLiteral("&Configuration...")), "ConfigurationSubMenuItem1")->setEnabled(false);
    m_sortMenu = optionsMenu->addMenu(QStringLiteral("&Sort"));
    named(m_sortMenu->menuAction(), "SortSubMenuItem1");

    static_assert(ViewOptionRow == SortItemCount, "the eight sort items, then the view option");
    for (std::size_t row = 0; row < std::size(MenuTable); ++row) {
        const TMenuTableItem& entry = MenuTable[row];
        const bool viewOption = row == ViewOptionRow;
        // The view option has no caption until an image gives it one.
        QMenu* menu = viewOption ? optionsMenu : m_sortMenu;
        QAction* item =
            named(menu->addAction(viewOption ? QString() : QString::fromLatin1(entry.caption)), entry.objectName);
        item->setCheckable(true);
        if (viewOption)
            m_varOptionsItem = item;
        else
            m_sortItems[row] = item;
        // The menu flips a check mark before it reports the click; undo that, so that the
        // handler alone sets the marks, whether the menu or the program calls it.
        connect(item, &QAction::triggered, this, [this, item, row](bool checked) {
            item->setChecked(!checked);
            (this->*MenuTable[row].click)();
        });
    }
    m_varOptionsItem->setVisible(false);
    QAction* helpItem = named(mainMenu->addAction(QStringLiteral("&Help")), "HelpMenuItem1");

    connect(openImageItem, &QAction::triggered, this, &TForm1::OpenImageSubMenuItem1Click);
    connect(m_closeImageItem, &QAction::triggered, this, &TForm1::CloseImageSubMenuItem1Click);
    connect(m_exitItem, &QAction::triggered, this, &TForm1::ExitSubMenuItem1Click);
    connect(m_actionsItem, &QAction::triggered, this, &TForm1::ActionsMenuItem1Click);
    connect(helpItem, &QAction::triggered, this, &TForm1::HelpMenuItem1Click);
}

void TForm1::UpdateMenus()
{
    const bool open = !m_media.FileInfo.FileName.empty();
    if (!open) {
        setWindowTitle(QString::fromLatin1(Vars::ProductName));
        setApplicationTitle(QString::fromLatin1(Vars::ProductName));
    }
    m_actionsItem->setEnabled(open);
    m_closeImageItem->setEnabled(open);
    m_sortMenu->menuAction()->setEnabled(open);
    m_varOptionsItem->setVisible(open);
    if (!open)
        return;
    const bool disk = m_media.MediaInfo.MediaType == zxMedia::mtDisk;
    for (std::size_t row = 0; row < std::size(MenuTable); ++row) {
        const TMenuTableItem& entry = MenuTable[row];
        if (!entry.tapeCaption)
            continue;
        QAction* item = row == ViewOptionRow ? m_varOptionsItem : m_sortItems[row];
        item->setText(QString::fromLatin1(disk ? entry.caption : entry.tapeCaption));
    }
}

void TForm1::SortbyName1Click() { SelectSortKey(sortKeyOf("SortbyName1")); }
void TForm1::SortbyType1Click() { SelectSortKey(sortKeyOf("SortbyType1")); }
void TForm1::SortbyStart1Click() { SelectSortKey(sortKeyOf("SortbyStart1")); }
void TForm1::SortbySize1Click() { SelectSortKey(sortKeyOf("SortbySize1")); }
void TForm1::VarSortby1Click() { SelectSortKey(sortKeyOf("VarSortby1")); }
void TForm1::VarSortby2Click() { SelectSortKey(sortKeyOf("VarSortby2")); }
void TForm1::SortbyNativeFileType1Click() { SelectSortKey(sortKeyOf("SortbyNativeFileType1")); }

void TForm1::ListView1ColumnClick(int column)
{
    // Columns 0 to 5 run the sort item in the same place; no column picks the native type.
    if (column >= 0 && column < catalogue::ColumnCount)
        (this->*MenuTable[column].click)();
}

void TForm1::UpdateSortMenu()
{
    const int checked = catalogue::SortMenuCheckIndex(m_view.SortType);
    for (std::size_t i = 0; i < SortItemCount; ++i)
        m_sortItems[i]->setChecked(static_cast<int>(i) == checked);
}

} // namespace Unit1
