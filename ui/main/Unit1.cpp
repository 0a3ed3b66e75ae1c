#include "Unit1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#ifdef Q_OS_WIN
#include <QOperatingSystemVersion>
#endif

#include "CatalogueModel.h"
#include "CatalogueRows.h"
#include "CatalogueView.h"
#include "HostPath.h"
#include "HostText.h"
#include "ImageSource.h"
#include "MainWindowReport.h"
#include "MemberChooser.h"
#include "Messages.h"
#include "Unit2.h"
#include "Vars.h"
#include "zxMedia.h"

namespace Unit1 {

namespace {

const char* const AboutText = "Project <Veltrane> Alpha version / Build #2930\r"
                              "A read-only browser of ZX Spectrum disk and tape images, by Orlambe.";
const char* const NoActionText = "None action yet!";

QString productName() { return QString::fromLatin1(Vars::ProductName); }

} // namespace

void ReportUnitError(std::uint16_t id, std::string_view callerText, veltrane::DialogType type)
{
    catalogue::ReportMainWindowError(id, callerText, type);
}

std::function<void(QWidget*)>& TForm1::propertiesDialogHook()
{
    static std::function<void(QWidget*)> hook;
    return hook;
}

TForm1::TForm1(zxMedia::MediaState& media, const StartupOptions& options, QWidget* parent)
    : QMainWindow(parent), m_media(media)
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

    if (!m_package.PakOpen(veltrane::toHostText(m_exeFolder + QString::fromLatin1(Vars::PackageFileName))))
        m_endRequested = true;
    try {
        if (!LoadGuiImages(m_package, m_colourDepth, *this, m_pictures))
            m_endRequested = true;
    } catch (const std::exception& error) {
        // Undecodable picture data: shown with its own message, and start-up goes no further.
        showMessage(this, MessageKind::Error, QString::fromUtf8(error.what()));
        m_startupStopped = true;
        m_package.PakClose();
        return;
    }
    m_package.PakClose();

    LoadSettings();
    UpdateMenus();
    m_closeImageItem->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_L));
    m_exitItem->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));

    if (!options.arguments.isEmpty()) {
        m_openDialog.folder = QFileInfo(options.arguments.first()).absolutePath();
        if (OpenImage(options.arguments.first())) {
            m_lastGoodFile = veltrane::fromHostText(m_media.FileInfo.FileName);
            keepLastGoodMember();
        } else {
            m_endRequested = true;
        }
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

bool TForm1::event(QEvent* event)
{
    const bool handled = QMainWindow::event(event);
    switch (event->type()) {
    case QEvent::Show:
        frameShown();
        // A window manager frames the window a moment after it is mapped, and need not move its
        // inside to do so: look again a few times until the frame is there.
        if (m_frameFitPending)
            lookForFrame(40);
        break;
    case QEvent::Move:
    case QEvent::Resize:
        frameShown();
        break;
    default:
        break;
    }
    return handled;
}

void TForm1::lookForFrame(int times)
{
    QTimer::singleShot(25, this, [this, times] {
        frameShown();
        if (m_frameFitPending && times > 1)
            lookForFrame(times - 1);
    });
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
    m_pictures.StatusLamps = {};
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
    if (propertiesDialogHook())
        propertiesDialogHook()(this);
    else
        Unit2::ShowPropertiesDialog(this, m_media, m_pictures.FormatIcons);
}

void TForm1::setApplicationTitle(const QString& title)
{
    // Kept apart from Qt's application display name, which X11 and Wayland would append to
    // every window title ("Veltrane - game.trd — game.trd").
    setPlainCaption(title);
}

// ---- Opening and closing ----------------------------------------------------------------

bool TForm1::OpenImage(const QString& path)
{
    const zxMedia::ImageName image = zxMedia::ResolveImageName(veltrane::toHostText(path));
    return image.archive && image.member.empty() ? openArchive(image) : openImageName(image);
}

bool TForm1::openArchive(const zxMedia::ImageName& archive)
{
    SetBusyLamp(LampState::Busy);
    const QString archiveName = veltrane::fromHostText(veltrane::FileNamePart(archive.path));
    setWindowTitle(productName() + QStringLiteral(" - ") + archiveName);
    std::vector<zxMedia::ArchiveImage> images;
    // An archive cut short still offers the images found before the damage, after its report.
    zxMedia::ListArchiveImages(archive.path, images);
    if (images.empty())
        return false;
    auto memberName = [&archive, &images](std::size_t index) {
        return zxMedia::ArchiveMemberName(archive.path, images[index].name, images[index].index);
    };
    if (images.size() == 1)
        return openImageName(memberName(0));
    // A choice that does not open offers the chooser again, as the open dialog offers itself.
    std::size_t current = 0;
    for (;;) {
        const std::optional<std::size_t> choice = ChooseArchiveImage(this, archiveName, images, current);
        if (!choice)
            return false;
        current = *choice;
        if (openImageName(memberName(current)))
            return true;
    }
}

bool TForm1::openImageName(const zxMedia::ImageName& image)
{
    SetBusyLamp(LampState::Busy);
    StoreColumnWidths();

    // Set before the format is known: a rejected file is named in the caption too.
    std::string shownName = veltrane::FileNamePart(image.path);
    if (image.archive)
        shownName = zxMedia::ArchiveMemberLabel(shownName, image.member);
    setWindowTitle(productName() + QStringLiteral(" - ") + veltrane::fromHostText(shownName));

    // The table is cleared once the format is known, before the host file is opened.
    const zxMedia::LoadResult result = zxMedia::LoadImageFile(image, m_media, [this] { ClearCatalogueView(); });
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
    std::string title = veltrane::FileNamePart(m_media.FileInfo.FileName);
    if (m_media.Member.InArchive)
        title = zxMedia::ArchiveMemberLabel(title, m_media.Member.Name);
    setApplicationTitle(veltrane::fromHostText(title));
    SetBusyLamp(LampState::Idle);
    return true;
}

void TForm1::keepLastGoodMember()
{
    m_lastGoodMember = m_media.Member.InArchive ? m_media.Member.Name : std::string();
    m_lastGoodMemberIndex = m_media.Member.InArchive ? m_media.Member.Index : -1;
}

bool TForm1::reopenLastGood()
{
    if (m_lastGoodMember.empty())
        return OpenImage(m_lastGoodFile);
    return openImageName(
        zxMedia::ArchiveMemberName(veltrane::toHostText(m_lastGoodFile), m_lastGoodMember, m_lastGoodMemberIndex));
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
            // The next dialog starts where this image was, whether or not it opens.
            m_openDialog.folder = QFileInfo(chosen).absolutePath();
            if (OpenImage(chosen)) {
                m_lastGoodFile = chosen;
                keepLastGoodMember();
                m_reofferPending = false;
                return;
            }
            if (m_lastGoodFile.isEmpty())
                return;
            m_reofferPending = true;
            continue;
        }
        if (m_reofferPending) {
            reopenLastGood();
            m_reofferPending = false;
        }
        return;
    }
}

void TForm1::OpenImageSubMenuItem1Click() { m_speedButtons[1]->click(); }

void TForm1::CloseImageSubMenuItem1Click()
{
    ClearCatalogueView();
    m_media.FileInfo.FileName.clear();
    m_listView->show();
    UpdateMenus();
}

} // namespace Unit1
