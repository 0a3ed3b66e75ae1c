#pragma once
// Unit1: the main window TForm1. It builds the frame, runs start-up and shutdown and the open and
// close workflow, and owns the table, the sort word and the view options. The settings values,
// their backends, the pictures, the table model and the status bar are parts of their own.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include "GuiImages.h"
#include "OpenDialog.h"
#include "PAK_format.h"
#include "ReportUnitError.h"
#include "StatusBar.h"
#include "WindowSettings.h"

class QAction;
class QMenu;
class QModelIndex;
class QPoint;
class QToolButton;

namespace zxMedia {
struct MediaState;
struct ImageName;
} // namespace zxMedia

namespace Unit1 {

class CatalogueModel;
class TCatalogueView;
class TForm1TestAccess;
class TRowExtraction;

// The main window's reporter ('Veltrane', IDs 1 to 6).
void ReportUnitError(std::uint16_t id, std::string_view callerText, veltrane::DialogType type);

// What start-up takes from outside besides the medium: tests pass their own folder, depth and
// arguments.
struct StartupOptions {
    QString packageFolder; // folder of newpak1.pak; empty: the executable's folder
    int colourDepth = 0;   // bits per pixel to use instead of the display's; 0: measure
    QStringList arguments; // the command line after the program's own name
};

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window and runs the whole start-up sequence. The window opens images into
    // `media` and shows what it holds; the caller keeps it for the window's life.
    explicit TForm1(zxMedia::MediaState& media, const StartupOptions& options = StartupOptions(),
                    QWidget* parent = nullptr);
    ~TForm1() override;

    // True when start-up asked for the end or stopped: the program must end before it
    // takes input, and closing the window then saves nothing.
    bool startupFailed() const { return m_endRequested || m_startupStopped; }

    // Turns a path into the medium shown; false once the failure has been reported.
    bool OpenImage(const QString& path);

public slots:
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void OpenImageSubMenuItem1Click();
    void CloseImageSubMenuItem1Click();
    void ExitSubMenuItem1Click();
    void ActionsMenuItem1Click();
    void HelpMenuItem1Click();
    void VarOptionsSubMenuItem1Click();
    void SortbyName1Click();
    void SortbyType1Click();
    void SortbyStart1Click();
    void SortbySize1Click();
    void VarSortby1Click();
    void VarSortby2Click();
    void SortbyNativeFileType1Click();
    void SortbyOriginalOrder1Click();
    void ListView1ColumnClick(int column);
    void StatusBar1Click(int x);
    // Row actions of ListView1: Enter or "View" in its context menu opens a viewer of the
    // highlighted row's record (TCatalogueView::rowToView), a double click that of the row under
    // the pointer, and one already open for the record is raised instead; Ctrl+C copies the
    // selected rows as a drag of them carries them.
    void ViewRecordItem1Click();
    void CopyRowsItem1Click();
    void ListView1DblClick(const QModelIndex& index);
    // The context menu at a point of the rows' area, or from the keys at the highlighted row.
    void ListView1ContextPopup(const QPoint& position, bool fromKeys = false);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    friend class TForm1TestAccess;
    static constexpr std::size_t SortItemCount = 8;

    // The frame and its menus.
    void buildControls();
    void buildToolBar();
    void buildListView();
    void buildMainMenu();
    void buildRowActions();
    void UpdateMenus();
    void OpenViewer(const QModelIndex& index);

    // Start-up, shutdown and the open and close workflow.
    void FormCreate(const StartupOptions& options);
    void FormShow();
    void FormClose();
    void ClearCatalogueView();
    // OpenImage's two ways: an image named in full (a file, or an archive's member), and an
    // archive, whose only image opens at once and whose several images are offered in a chooser.
    bool openImageName(const zxMedia::ImageName& image);
    bool openArchive(const zxMedia::ImageName& archive);
    // The member of the last good image, when it was in an archive, beside m_lastGoodFile.
    void keepLastGoodMember();
    bool reopenLastGood();
    void setApplicationTitle(const QString& title);
    void showPropertiesDialog();

    // The table, sorting and the status bar.
    bool imageShown() const; // the table has its six columns
    void SetupColumns();
    void FillCatalogue();
    void RefillCatalogue(); // rows removed, then the catalogue summary, the fill and the selection summary
    void UpdateViewOptionCheck();
    void SelectSortKey(std::uint16_t key);
    void UpdateSortMenu();
    void UpdateSortArrow();
    void ShowCatalogueSummary();
    void ShowSelectionSummary();
    void SetBusyLamp(LampState state);

    // Settings.
    void LoadSettings();
    void frameShown(); // fits the window, frame included, into its screen once the frame is known
    void lookForFrame(int times);
    bool SaveSettings();
    void StoreColumnWidths();

    // The records that an open fills and the table, the summaries and the dialog read.
    zxMedia::MediaState& m_media;

    // Controls.
    std::array<QToolButton*, 3> m_speedButtons{};
    TCatalogueView* m_listView = nullptr;
    CatalogueModel* m_model = nullptr;
    TStatusBar* m_statusBar = nullptr;
    QMenu* m_sortMenu = nullptr;
    QAction* m_closeImageItem = nullptr;
    QAction* m_exitItem = nullptr;
    QAction* m_actionsItem = nullptr;
    QAction* m_varOptionsItem = nullptr;
    QAction* m_viewRecordItem = nullptr;
    QAction* m_copyRowsItem = nullptr;
    TRowExtraction* m_extraction = nullptr; // Extract... and the files a drag of rows carries
    std::array<QAction*, SortItemCount> m_sortItems{};
    TOpenDialog m_openDialog;
    TGuiPictures m_pictures;
    PAK_format::PackageReader m_package; // open only while start-up loads the pictures

    // Start-up and frame.
    int m_colourDepth = 0;
    bool m_appMinimized = false;
    int m_osMajorVersion = 0;
    QString m_exeFolder;
    bool m_ntNoticePending = true;
    bool m_endRequested = false;
    bool m_startupStopped = false;
    bool m_closed = false;
    bool m_frameFitPending = false;

    // Opening.
    QString m_lastGoodFile;
    std::string m_lastGoodMember; // empty when the last good image was no archive's member
    std::int64_t m_lastGoodMemberIndex = -1;
    bool m_reofferPending = false;

    // The view options, loaded at start-up and saved at exit.
    TViewOptions m_view;
    bool m_suppressSelectionSummary = false;
    int m_selectionSummaryCount = 0;

    // Stands in for the modal properties dialog while set.
    static std::function<void(QWidget* owner)>& propertiesDialogHook();
};

} // namespace Unit1
