#include "Unit1.h"

#include <cstring>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QtEndian>
#ifdef Q_OS_WIN
#include <QOperatingSystemVersion>
#endif

#include "CatalogueModel.h"
#include "CatalogueRows.h"
#include "HostPath.h"
#include "MainWindowReport.h"
#include "Messages.h"
#include "PAK_format.h"
#include "PAK_pictures.h"
#include "Settings.h"
#include "Unit2.h"
#include "Vars.h"
#include "zxMedia.h"

namespace Unit1 {

namespace {

constexpr int DefaultWidth = 595;
constexpr int DefaultHeight = 424;
constexpr std::array<std::int32_t, 12> DefaultColumnWidths{100, 200, 65, 65, 65, 65, 100, 200, 70, 70, 70, 50};
constexpr int TapeHalf = 0;
constexpr int DiskHalf = 6;

const char* const GlyphNames[11] = {"DiskFile_Basic",   "DiskFile_Codes", "DiskFile_Data",  "DiskFile_Other",
                                    "DiskFile_Stream",  "TapeFile_Array", "TapeFile_Block", "TapeFile_Bytes",
                                    "TapeFile_Program", "SortUp",         "SortDown"};
const char* const ButtonGlyphNames[3] = {"Btn_New", "Btn_Open", "Btn_Utils"};
const char* const LampNames[3] = {"Ball_grey", "Ball_red", "Ball_green"};
const char* const IconNames[4] = {"FDIdisk5", "TRDdisk5", "SPCtape", "TAPtape"};

const char* const AboutText = "Project <Veltrane> Alpha version / Build #2930\r"
                              "A read-only browser of ZX Spectrum disk and tape images, by Orlambe.";
const char* const NoActionText = "None action yet!";
const char* const LampsText = "The red light on the right of the Veltrane status line is on when veltrane is busy.\r"
                              "The green light is on when Veltrane is not busy.";

TForm1::PropertiesDialogHook& propertiesHook()
{
    static TForm1::PropertiesDialogHook hook;
    return hook;
}

std::string toLocal(const QString& path) { return QFile::encodeName(path).toStdString(); }
QString fromLocal(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

QString productName() { return QString::fromLatin1(Vars::ProductName); }

QString colourFolder(int depth)
{
    return QString::fromLatin1(depth == 8 ? Vars::Colour16Folder : Vars::Colour16MFolder);
}

std::string glyphPath(const char* folder, const char* name)
{
    return std::string(Vars::GlyphsFolder) + folder + name + Vars::BitmapExtension;
}

} // namespace

void ReportUnitError(std::uint16_t id, std::string_view callerText, veltrane::DialogType type)
{
    catalogue::ReportMainWindowError(id, callerText, type);
}

void TForm1::setPropertiesDialogHook(PropertiesDialogHook hook) { propertiesHook() = std::move(hook); }

TForm1::TForm1(const StartupOptions& options, QWidget* parent) : QMainWindow(parent)
{
    buildControls();
    FormCreate(options);
}

TForm1::~TForm1()
{
    // The table and the status bar draw from pictures that are members of this object; take
    // them down first, or closing the window while it is destroyed paints from freed memory.
    m_statusBar->setLampPictures(nullptr);
    delete m_listView;
    m_listView = nullptr;
    delete m_model;
    m_model = nullptr;
}

void TForm1::buildControls()
{
    setObjectName(QStringLiteral("Form1"));
    setMinimumSize(300, 200);
    setWindowTitle(productName());
    // The toolbar is part of the frame: no menu to hide it.
    setContextMenuPolicy(Qt::NoContextMenu);

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setFixedHeight(64);
    m_toolBar->setContentsMargins(0, 0, 0, 0);
    m_toolBar->layout()->setSpacing(0);
    m_toolBar->layout()->setContentsMargins(1, 1, 1, 1);
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    const char* const captions[3] = {"New", "Open", "Utils"};
    for (int n = 0; n < 3; ++n) {
        auto* button = new QToolButton(m_toolBar);
        button->setObjectName(QStringLiteral("SpeedButton%1").arg(n + 1));
        button->setText(QString::fromLatin1(captions[n]));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setFixedSize(56, 56);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        m_toolBar->addWidget(button);
        m_speedButtons[static_cast<std::size_t>(n)] = button;
    }
    connect(m_speedButtons[0], &QToolButton::clicked, this, &TForm1::SpeedButton1Click);
    connect(m_speedButtons[1], &QToolButton::clicked, this, &TForm1::SpeedButton2Click);
    connect(m_speedButtons[2], &QToolButton::clicked, this, &TForm1::SpeedButton3Click);

    m_listView = new QTableView(this);
    m_listView->setObjectName(QStringLiteral("ListView1"));
    m_model = new CatalogueModel(zxMedia::media(), m_imageList, this);
    m_model->setObjectName(QStringLiteral("CatalogueModel"));
    m_model->setGhostColour(m_listView->palette().color(QPalette::Disabled, QPalette::Text));
    m_listView->setModel(m_model);
    m_listView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_listView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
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
    setCentralWidget(m_listView);

    m_statusBar = new TStatusBar(this);
    m_statusBar->setLampPictures(&m_statusLamps);
    setStatusBar(m_statusBar);
    connect(m_statusBar, &TStatusBar::clickedAt, this, &TForm1::StatusBar1Click);

    m_mainMenu = new QMenuBar(this);
    m_mainMenu->setObjectName(QStringLiteral("MainMenu1"));
    setMenuBar(m_mainMenu);

    auto named = [](QAction* action, const char* name) {
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    m_fileMenu = m_mainMenu->addMenu(QStringLiteral("&File"));
    named(m_fileMenu->menuAction(), "CloseMenuItem1");
    m_newImageItem = named(m_fileMenu->addAction(QStringLiteral("&New Image...")), "NewImageSubMenuItem1");
    m_newImageItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    m_newImageItem->setEnabled(false);
    m_openImageItem = named(m_fileMenu->addAction(QStringLiteral("&Open Image...")), "OpenImageSubMenuItem1");
    m_openImageItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    m_closeImageItem = named(m_fileMenu->addAction(QStringLiteral("&Close Image")), "CloseImageSubMenuItem1");
    named(m_fileMenu->addSeparator(), "None1");
    m_exitItem = named(m_fileMenu->addAction(QStringLiteral("E&xit")), "ExitSubMenuItem1");
    m_actionsItem = named(m_mainMenu->addAction(QStringLiteral("&Actions")), "ActionsMenuItem1");
    m_optionsMenu = m_mainMenu->addMenu(QStringLiteral("&Options"));
    named(m_optionsMenu->menuAction(), "OptionsMenuItem1");
    m_configurationItem =
        named(m_optionsMenu->addAction(QStringLiteral("&Configuration...")), "ConfigurationSubMenuItem1");
    m_configurationItem->setEnabled(false);
    m_sortMenu = m_optionsMenu->addMenu(QStringLiteral("&Sort"));
    named(m_sortMenu->menuAction(), "SortSubMenuItem1");
    const char* const sortNames[8] = {"SortbyName1", "SortbyType1", "SortbyStart1",          "SortbySize1",
                                      "VarSortby1",  "VarSortby2",  "SortbyNativeFileType1", "SortbyOriginalOrder1"};
    const char* const sortCaptions[8] = {"by &Name",
                                         "by &Type",
                                         "by &Start",
                                         "by Si&ze",
                                         "by &Position",
                                         "by &Length in sectors",
                                         "by &Native file type",
                                         "by &Original order"};
    for (std::size_t i = 0; i < 8; ++i) {
        QAction* item = named(m_sortMenu->addAction(QString::fromLatin1(sortCaptions[i])), sortNames[i]);
        item->setCheckable(true);
        m_sortItems[i] = item;
    }
    connect(m_sortItems[0], &QAction::triggered, this, &TForm1::SortbyName1Click);
    connect(m_sortItems[1], &QAction::triggered, this, &TForm1::SortbyType1Click);
    connect(m_sortItems[2], &QAction::triggered, this, &TForm1::SortbyStart1Click);
    connect(m_sortItems[3], &QAction::triggered, this, &TForm1::SortbySize1Click);
    connect(m_sortItems[4], &QAction::triggered, this, &TForm1::VarSortby1Click);
    connect(m_sortItems[5], &QAction::triggered, this, &TForm1::VarSortby2Click);
    connect(m_sortItems[6], &QAction::triggered, this, &TForm1::SortbyNativeFileType1Click);
    connect(m_sortItems[7], &QAction::triggered, this, &TForm1::SortbyOriginalOrder1Click);
    m_varOptionsItem = named(m_optionsMenu->addAction(QString()), "VarOptionsSubMenuItem1");
    m_varOptionsItem->setCheckable(true);
    m_varOptionsItem->setVisible(false);
    m_helpItem = named(m_mainMenu->addAction(QStringLiteral("&Help")), "HelpMenuItem1");

    connect(m_openImageItem, &QAction::triggered, this, &TForm1::OpenImageSubMenuItem1Click);
    connect(m_closeImageItem, &QAction::triggered, this, &TForm1::CloseImageSubMenuItem1Click);
    connect(m_exitItem, &QAction::triggered, this, &TForm1::ExitSubMenuItem1Click);
    connect(m_actionsItem, &QAction::triggered, this, &TForm1::ActionsMenuItem1Click);
    connect(m_helpItem, &QAction::triggered, this, &TForm1::HelpMenuItem1Click);
    connect(m_varOptionsItem, &QAction::triggered, this, &TForm1::VarOptionsSubMenuItem1Click);

    m_openDialog.title = QStringLiteral("Open ZX media");
    resize(DefaultWidth, DefaultHeight);
}

// ---- Start-up, frame and shutdown -------------------------------------------------------

void TForm1::FormCreate(const StartupOptions& options)
{
    // Minimize and restore arrive as window state changes (changeEvent).
#ifdef Q_OS_WIN
    m_osMajorVersion = QOperatingSystemVersion::current().majorVersion();
#endif

    if (options.colourDepth > 0) {
        m_colourDepth = options.colourDepth;
    } else {
        QScreen* display = screen() ? screen() : QGuiApplication::primaryScreen();
        if (!display) {
            ReportUnitError(catalogue::msgNoWindowDc, {}, veltrane::DialogType::Error);
            m_endRequested = true;
            m_colourDepth = 0;
        } else {
            m_colourDepth = display->depth();
        }
    }
    if (m_colourDepth != 8 && m_colourDepth != 16 && m_colourDepth != 24 && m_colourDepth != 32) {
        ReportUnitError(catalogue::msgColourMode, {}, veltrane::DialogType::Error);
        m_endRequested = true;
    }

    m_openDialog.filter = qtFileDialogFilter(zxMedia::OpenDialogFilter());

    m_exeFolder = QDir::toNativeSeparators(options.packageFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                                                           : options.packageFolder);
    if (!m_exeFolder.endsWith(QDir::separator()))
        m_exeFolder += QDir::separator();

    if (!PAK_format::PakOpen(toLocal(m_exeFolder + QString::fromLatin1(Vars::PackageFileName))))
        m_endRequested = true;
    try {
        if (!LoadGuiImages())
            m_endRequested = true;
    } catch (const std::exception& error) {
        // Undecodable picture data: shown with its own message, and start-up goes no further.
        showMessage(this, MessageKind::Error, QString::fromUtf8(error.what()));
        m_startupStopped = true;
        PAK_format::PakClose();
        return;
    }
    PAK_format::PakClose();

    LoadSettings();
    UpdateMenus();
    m_closeImageItem->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_L));
    m_exitItem->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));

    if (!options.arguments.isEmpty()) {
        if (OpenImage(options.arguments.first()))
            m_lastGoodFile = fromLocal(zxMedia::media().FileInfo.FileName);
        else
            m_endRequested = true;
    }
}

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    FormShow();
}

void TForm1::FormShow()
{
#ifdef Q_OS_WIN
    // Only Windows numbers its versions so that 5 means the NT series of XP.
    if (m_ntNoticePending && m_osMajorVersion == 5) {
        showMessage(this, MessageKind::Plain, QStringLiteral("This routine fixes GUI bug for Windows NT series (XP)."));
        m_ntNoticePending = false;
    }
#endif
}

void TForm1::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange)
        m_appMinimized = (windowState() & Qt::WindowMinimized) != 0;
    QMainWindow::changeEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // A start-up that failed never loaded the settings: nothing may be saved over them.
    if (!startupFailed() && !m_closed) {
        m_closed = true;
        FormClose();
    }
    event->accept();
}

void TForm1::FormClose()
{
    m_statusLamps = {};
    m_statusBar->update();
    StoreColumnWidths();
    SaveSettings();
}

void TForm1::SpeedButton1Click() { showMessage(this, MessageKind::Plain, QString::fromLatin1(NoActionText)); }

void TForm1::SpeedButton3Click() { SpeedButton1Click(); }

void TForm1::ExitSubMenuItem1Click() { close(); }

void TForm1::ActionsMenuItem1Click() { showPropertiesDialog(); }

void TForm1::HelpMenuItem1Click() { showMessage(this, MessageKind::Plain, QString::fromLatin1(AboutText)); }

void TForm1::showPropertiesDialog()
{
    if (propertiesHook())
        propertiesHook()(this);
    else
        Unit2::ShowPropertiesDialog(this, m_formatIcons);
}

void TForm1::setApplicationTitle(const QString& title)
{
    // Kept apart from Qt's application display name, which X11 and Wayland would append to
    // every window title ("Veltrane - game.trd — game.trd").
    m_applicationTitle = title;
    setPlainCaption(title);
}

bool TForm1::imageShown() const { return m_model->columnCount() == catalogue::ColumnCount; }

// ---- Pictures ---------------------------------------------------------------------------

bool TForm1::LoadGuiImages()
{
    for (int i = 0; i < 11; ++i) {
        QImage bitmap;
        const char* folder = (i <= 8 || m_colourDepth == 8) ? Vars::Colour16Folder : Vars::Colour256Folder;
        if (!PAK_format::LoadPackageBitmap(glyphPath(folder, GlyphNames[i]), bitmap))
            return false;
        const QRgb maskColour = bitmap.isNull() ? 0 : bitmap.pixel(0, 0);
        if (m_imageList.addMasked(bitmap, maskColour) != i) {
            ReportUnitError(catalogue::msgImageListPaste, {}, veltrane::DialogType::Error);
            return false;
        }
    }
    const std::string folder = colourFolder(m_colourDepth).toStdString();
    for (int n = 1; n <= 3; ++n) {
        QImage bitmap;
        if (!PAK_format::LoadPackageBitmap(glyphPath(folder.c_str(), ButtonGlyphNames[n - 1]), bitmap))
            return false;
        const QPixmap glyph = QPixmap::fromImage(transparentByBottomLeft(bitmap));
        if (auto* button = findChild<QToolButton*>(QStringLiteral("SpeedButton%1").arg(n))) {
            button->setIcon(QIcon(glyph));
            button->setIconSize(glyph.size().boundedTo(QSize(40, 34)));
        }
    }
    for (std::size_t k = 0; k < 3; ++k) {
        QImage bitmap;
        if (!PAK_format::LoadPackageBitmap(glyphPath(folder.c_str(), LampNames[k]), bitmap)) {
            m_statusLamps[k] = QPixmap();
            return false;
        }
        m_statusLamps[k] = QPixmap::fromImage(transparentByBottomLeft(bitmap));
    }
    for (std::size_t k = 0; k < 4; ++k) {
        QIcon icon;
        const std::string path = std::string(Vars::IconsFolder) + IconNames[k] + Vars::IconExtension;
        if (!PAK_format::LoadPackageIcon(path, icon)) {
            m_formatIcons[k] = QIcon();
            return false;
        }
        m_formatIcons[k] = icon;
    }
    return true;
}

// ---- Opening and closing ----------------------------------------------------------------

bool TForm1::OpenImage(const QString& path)
{
    SetBusyLamp(LampState::Busy);
    StoreColumnWidths();

    const zxMedia::ImageName image = zxMedia::ResolveImageName(toLocal(path));
    // Set before the format is known: a rejected file is named in the caption too.
    setWindowTitle(productName() + QStringLiteral(" - ") + fromLocal(veltrane::FileNamePart(image.path)));

    const zxMedia::LoadResult result =
        zxMedia::LoadImageFile(image, zxMedia::state(), [this] { ClearCatalogueView(); });
    if (result == zxMedia::LoadResult::UnsupportedFormat) {
        ReportUnitError(catalogue::msgUnsupportedFileType, {}, veltrane::DialogType::Error);
        return false;
    }
    if (result != zxMedia::LoadResult::Loaded)
        return false;

    SetupColumns();
    ShowCatalogueSummary();
    FillCatalogue();
    ShowSelectionSummary();
    UpdateMenus();
    UpdateSortMenu();
    UpdateViewOptionCheck();
    UpdateSortArrow();
    setApplicationTitle(fromLocal(veltrane::FileNamePart(zxMedia::media().FileInfo.FileName)));
    SetBusyLamp(LampState::Idle);
    return true;
}

void TForm1::ClearCatalogueView()
{
    m_suppressSelectionSummary = true;
    m_model->clearColumns();
    m_suppressSelectionSummary = false;
    m_listView->horizontalHeader()->hide();
    m_statusBar->setPanelText(0, QString());
    m_statusBar->setPanelText(1, QString());
}

void TForm1::SpeedButton2Click()
{
    // A failed open offers the dialog again at once while there is a good image to go back to.
    for (;;) {
        if (m_openDialog.execute(this)) {
            const QString chosen = m_openDialog.fileName;
            if (OpenImage(chosen)) {
                m_lastGoodFile = chosen;
                m_reofferPending = false;
                return;
            }
            if (m_lastGoodFile.isEmpty())
                return;
            m_reofferPending = true;
            continue;
        }
        if (m_reofferPending) {
            OpenImage(m_lastGoodFile);
            m_reofferPending = false;
        }
        return;
    }
}

void TForm1::OpenImageSubMenuItem1Click() { m_speedButtons[1]->click(); }

void TForm1::CloseImageSubMenuItem1Click()
{
    ClearCatalogueView();
    zxMedia::state().FileInfo.FileName.clear();
    m_listView->show();
    UpdateMenus();
}

void TForm1::UpdateMenus()
{
    const auto& media = zxMedia::media();
    if (media.FileInfo.FileName.empty()) {
        setWindowTitle(productName());
        setApplicationTitle(productName());
        m_actionsItem->setEnabled(false);
        m_closeImageItem->setEnabled(false);
        m_sortMenu->menuAction()->setEnabled(false);
        m_varOptionsItem->setVisible(false);
        return;
    }
    m_actionsItem->setEnabled(true);
    m_closeImageItem->setEnabled(true);
    m_sortMenu->menuAction()->setEnabled(true);
    m_varOptionsItem->setVisible(true);
    if (media.MediaInfo.MediaType == zxMedia::mtDisk) {
        m_varOptionsItem->setText(QStringLiteral("Show &erased files"));
        m_sortItems[4]->setText(QStringLiteral("by &Position"));
        m_sortItems[5]->setText(QStringLiteral("by &Length in sectors"));
    } else {
        m_varOptionsItem->setText(QStringLiteral("Show  &headers size"));
        m_sortItems[4]->setText(QStringLiteral("by &Basic size"));
        m_sortItems[5]->setText(QStringLiteral("by B&lock size"));
    }
}

// ---- The table ----------------------------------------------------------------------------

void TForm1::SetupColumns()
{
    const std::uint8_t kind = zxMedia::media().MediaInfo.MediaType;
    m_model->setupColumns(kind);
    const int half = kind == zxMedia::mtDisk ? DiskHalf : TapeHalf;
    QHeaderView* header = m_listView->horizontalHeader();
    for (int i = 0; i < catalogue::ColumnCount; ++i)
        header->resizeSection(i, m_columnWidths[static_cast<std::size_t>(half + i)]);
    header->show();
}

void TForm1::FillCatalogue()
{
    const auto& media = zxMedia::media();
    std::vector<catalogue::CatalogueRow> rows = catalogue::FillRows(media, m_showErased != 0);
    if (!catalogue::isSet(m_sortType, catalogue::sfOriginalOrder))
        catalogue::SortRows(media, m_sortType, rows);
    m_suppressSelectionSummary = true;
    m_model->setRows(std::move(rows));
    m_suppressSelectionSummary = false;
}

void TForm1::RefillCatalogue()
{
    // The rows go and come back whole: the selection is lost, and both summaries follow.
    m_suppressSelectionSummary = true;
    m_model->clearRows();
    m_suppressSelectionSummary = false;
    ShowCatalogueSummary();
    FillCatalogue();
    ShowSelectionSummary();
}

void TForm1::UpdateViewOptionCheck()
{
    const bool disk = zxMedia::media().MediaInfo.MediaType == zxMedia::mtDisk;
    m_viewOptionChecked = (disk ? m_showErased : m_showTapeHeaderSizes) != 0;
    m_varOptionsItem->setChecked(m_viewOptionChecked);
}

void TForm1::VarOptionsSubMenuItem1Click()
{
    // After a failed open the records may be partly read and nothing is shown: leave them.
    if (!imageShown()) {
        m_varOptionsItem->setChecked(m_viewOptionChecked);
        return;
    }
    // The menu has flipped the mark already when the item was clicked; a call from code has not.
    m_viewOptionChecked = !m_viewOptionChecked;
    m_varOptionsItem->setChecked(m_viewOptionChecked);
    const std::uint8_t checked = m_viewOptionChecked ? 1 : 0;
    if (zxMedia::media().MediaInfo.MediaType == zxMedia::mtTape)
        m_showTapeHeaderSizes = checked;
    else
        m_showErased = checked;
    RefillCatalogue();
}

// ---- Sorting ------------------------------------------------------------------------------

void TForm1::SelectSortKey(std::uint16_t key)
{
    if (!imageShown()) {
        UpdateSortMenu();
        return;
    }
    m_sortType = catalogue::SelectSortKey(m_sortType, key);
    m_model->sortRows(m_sortType);
    UpdateSortMenu();
    UpdateSortArrow();
}

void TForm1::SortbyName1Click() { SelectSortKey(catalogue::sfByName); }
void TForm1::SortbyType1Click() { SelectSortKey(catalogue::sfByType); }
void TForm1::SortbyStart1Click() { SelectSortKey(catalogue::sfByStart); }
void TForm1::SortbySize1Click() { SelectSortKey(catalogue::sfBySize); }
void TForm1::VarSortby1Click() { SelectSortKey(catalogue::sfByVar1); }
void TForm1::VarSortby2Click() { SelectSortKey(catalogue::sfByVar2); }
void TForm1::SortbyNativeFileType1Click() { SelectSortKey(catalogue::sfByNativeType); }

void TForm1::SortbyOriginalOrder1Click()
{
    if (!imageShown() || catalogue::isSet(m_sortType, catalogue::sfOriginalOrder)) {
        UpdateSortMenu(); // undo the check flip of the click itself
        return;
    }
    m_sortType = catalogue::sfOriginalOrder;
    RefillCatalogue();
    UpdateSortArrow();
    UpdateSortMenu();
}

void TForm1::ListView1ColumnClick(int column)
{
    switch (column) {
    case 0:
        SortbyName1Click();
        break;
    case 1:
        SortbyType1Click();
        break;
    case 2:
        SortbyStart1Click();
        break;
    case 3:
        SortbySize1Click();
        break;
    case 4:
        VarSortby1Click();
        break;
    case 5:
        VarSortby2Click();
        break;
    default:
        break;
    }
}

void TForm1::UpdateSortMenu()
{
    const int checked = catalogue::SortMenuCheckIndex(m_sortType);
    for (int i = 0; i < 8; ++i)
        m_sortItems[static_cast<std::size_t>(i)]->setChecked(i == checked);
}

void TForm1::UpdateSortArrow()
{
    m_model->setSortArrow(catalogue::SortArrowColumn(m_sortType), catalogue::SortArrowImage(m_sortType));
}

// ---- The status bar -----------------------------------------------------------------------

void TForm1::ShowCatalogueSummary()
{
    m_statusBar->setPanelText(1, QString::fromStdString(catalogue::CatalogueSummary(zxMedia::media())));
}

void TForm1::ShowSelectionSummary()
{
    if (!imageShown())
        return;
    ++m_selectionSummaryCount;
    const auto& all = m_model->rows();
    // Walk the selection's ranges once; rows in display order from the top.
    std::vector<char> marked(all.size(), 0);
    std::size_t count = 0;
    for (const QItemSelectionRange& range : m_listView->selectionModel()->selection()) {
        for (int r = range.top(); r <= range.bottom(); ++r) {
            if (r >= 0 && static_cast<std::size_t>(r) < all.size() && !marked[static_cast<std::size_t>(r)]) {
                marked[static_cast<std::size_t>(r)] = 1;
                ++count;
            }
        }
    }
    std::vector<catalogue::CatalogueRow> selected;
    selected.reserve(count);
    for (std::size_t r = 0; r < all.size() && selected.size() < count; ++r) {
        if (marked[r])
            selected.push_back(all[r]);
    }
    m_statusBar->setPanelText(
        0, QString::fromStdString(catalogue::SelectionSummary(zxMedia::media(), selected, m_showTapeHeaderSizes != 0)));
}

void TForm1::SetBusyLamp(LampState state) { m_statusBar->setLampState(state); }

void TForm1::StatusBar1Click(int x)
{
    const int p0 = m_statusBar->panelWidth(0);
    const int p1 = m_statusBar->panelWidth(1);
    const int p2 = m_statusBar->panelWidth(2);
    if (!m_statusBar->panelText(1).isEmpty() && p0 + 6 < x && x < p0 + 6 + p1 - 3) {
        showPropertiesDialog();
        return;
    }
    if (p0 + p1 + 6 < x && x < p0 + p1 + 6 + p2 - 3)
        showMessage(this, MessageKind::Information, QString::fromLatin1(LampsText));
}

// ---- Settings -----------------------------------------------------------------------------

bool TForm1::ReadSettingValue(const char* name, void* buffer, int size)
{
    QByteArray bytes;
    if (!m_store || !m_store->readValue(name, bytes) || bytes.size() != size)
        return false;
    std::memcpy(buffer, bytes.constData(), static_cast<std::size_t>(size));
    return true;
}

void TForm1::LoadSettings()
{
    m_store = createSettingsStore();
    m_store->openKey();

    unsigned char bounds[16];
    int left = 0;
    int top = 0;
    int width = DefaultWidth;
    int height = DefaultHeight;
    if (ReadSettingValue(WindowPositionValue, bounds, sizeof bounds)) {
        left = qFromLittleEndian<qint32>(bounds);
        top = qFromLittleEndian<qint32>(bounds + 4);
        width = qFromLittleEndian<qint32>(bounds + 8);
        height = qFromLittleEndian<qint32>(bounds + 12);
    } else {
        const QScreen* primary = QGuiApplication::primaryScreen();
        const QSize screenSize = primary ? primary->geometry().size() : QSize(DefaultWidth, DefaultHeight);
        left = (screenSize.width() - DefaultWidth) / 2;
        top = (screenSize.height() - DefaultHeight) / 2;
    }
    setGeometry(left, top, width, height);

    std::uint8_t state = 0;
    if (!ReadSettingValue(WindowStateValue, &state, 1))
        state = 0;
    // A byte other than 1 or 2 shows the window in its normal state.
    setWindowState(state == 1 ? Qt::WindowMinimized : state == 2 ? Qt::WindowMaximized : Qt::WindowNoState);

    std::uint8_t gridLines = 0;
    if (!ReadSettingValue(GridLinesValue, &gridLines, 1))
        gridLines = 0;
    m_listView->setShowGrid(gridLines != 0);

    unsigned char widths[48];
    if (ReadSettingValue(ColumnWidthsValue, widths, sizeof widths)) {
        for (std::size_t i = 0; i < 12; ++i)
            m_columnWidths[i] = qFromLittleEndian<qint32>(widths + 4 * i);
    } else {
        m_columnWidths = DefaultColumnWidths;
    }

    if (!ReadSettingValue(ShowErasedValue, &m_showErased, 1))
        m_showErased = 1;
    if (!ReadSettingValue(ShowTapeHeaderSizesValue, &m_showTapeHeaderSizes, 1))
        m_showTapeHeaderSizes = 0;
    unsigned char sortWord[2];
    m_sortType = ReadSettingValue(SortTypeValue, sortWord, 2) ? qFromLittleEndian<quint16>(sortWord)
                                                              : catalogue::sfOriginalOrder;
    m_store->closeKey();
    m_store.reset();
}

bool TForm1::SaveSettings()
{
    auto fail = [this]() {
        showMessage(this, MessageKind::Error, m_store->errorText());
        m_store->closeKey();
        m_store.reset();
        return false;
    };
    m_store = createSettingsStore();
    if (!m_store->openKey())
        return fail();

    const Qt::WindowStates states = windowState();
    const std::uint8_t state = m_appMinimized || (states & Qt::WindowMinimized) ? 1
                               : (states & Qt::WindowMaximized)                 ? 2
                                                                                : 0;
    if (!m_store->writeValue(WindowStateValue, QByteArray(1, static_cast<char>(state))))
        return fail();

    // The restored bounds, also of a maximized window.
    const QRect bounds = normalGeometry().isValid() ? normalGeometry() : geometry();
    setEnabled(false);
    setWindowState(Qt::WindowNoState);
    QByteArray position(16, '\0');
    auto* out = reinterpret_cast<uchar*>(position.data());
    qToLittleEndian<qint32>(bounds.x(), out);
    qToLittleEndian<qint32>(bounds.y(), out + 4);
    qToLittleEndian<qint32>(bounds.width(), out + 8);
    qToLittleEndian<qint32>(bounds.height(), out + 12);
    if (!m_store->writeValue(WindowPositionValue, position))
        return fail();

    if (!m_store->writeValue(GridLinesValue, QByteArray(1, m_listView->showGrid() ? '\1' : '\0')))
        return fail();

    QByteArray widths(48, '\0');
    for (std::size_t i = 0; i < 12; ++i)
        qToLittleEndian<qint32>(m_columnWidths[i], reinterpret_cast<uchar*>(widths.data()) + 4 * i);
    if (!m_store->writeValue(ColumnWidthsValue, widths))
        return fail();

    if (!m_store->writeValue(ShowErasedValue, QByteArray(1, static_cast<char>(m_showErased))) ||
        !m_store->writeValue(ShowTapeHeaderSizesValue, QByteArray(1, static_cast<char>(m_showTapeHeaderSizes))))
        return fail();
    QByteArray sortWord(2, '\0');
    qToLittleEndian<quint16>(m_sortType, reinterpret_cast<uchar*>(sortWord.data()));
    if (!m_store->writeValue(SortTypeValue, sortWord))
        return fail();
    if (!m_store->closeKey())
        return fail();
    m_store.reset();
    return true;
}

void TForm1::StoreColumnWidths()
{
    if (m_model->columnCount() != catalogue::ColumnCount)
        return;
    const std::uint8_t kind = zxMedia::media().MediaInfo.MediaType;
    int half = 0;
    if (kind == zxMedia::mtTape)
        half = TapeHalf;
    else if (kind == zxMedia::mtDisk)
        half = DiskHalf;
    else
        return;
    const QHeaderView* header = m_listView->horizontalHeader();
    for (int i = 0; i < catalogue::ColumnCount; ++i)
        m_columnWidths[static_cast<std::size_t>(half + i)] = header->sectionSize(i);
}

} // namespace Unit1
