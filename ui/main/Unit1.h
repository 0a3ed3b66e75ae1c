#pragma once
// Unit1: the main window TForm1 — start-up and shutdown, the open and close workflow, the
// catalogue table, sorting, the status bar, settings and the pictures from the package.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include <QIcon>
#include <QMainWindow>
#include <QPixmap>
#include <QStringList>

#include "ImageList16.h"
#include "OpenDialog.h"
#include "ReportUnitError.h"
#include "StatusBar.h"

class QAction;
class QMenu;
class QMenuBar;
class QTableView;
class QToolBar;
class QToolButton;

namespace Unit1 {

class CatalogueModel;
class SettingsStore;

// The main window's reporter ('Veltrane', IDs 1 to 6).
void ReportUnitError(std::uint16_t id, std::string_view callerText, veltrane::DialogType type);

// What start-up takes from outside: tests pass their own folder, depth and arguments.
struct StartupOptions {
    QString packageFolder; // folder of newpak1.pak; empty: the executable's folder
    int colourDepth = 0;   // bits per pixel to use instead of the display's; 0: measure
    QStringList arguments; // the command line after the program's own name
};

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window and runs the whole start-up sequence.
    explicit TForm1(const StartupOptions& options = StartupOptions(), QWidget* parent = nullptr);
    ~TForm1() override;

    // True when start-up asked for the end or stopped: the program must end before it
    // takes input, and closing the window then saves nothing.
    bool startupFailed() const { return m_endRequested || m_startupStopped; }

    // Opening and closing.
    bool OpenImage(const QString& path);
    void ClearCatalogueView();
    void UpdateMenus();
    // The table.
    void SetupColumns();
    void FillCatalogue();
    void RefillCatalogue(); // rows removed, then the catalogue summary, the fill and the selection summary
    void UpdateViewOptionCheck();
    // Sorting.
    void SelectSortKey(std::uint16_t key);
    void UpdateSortMenu();
    void UpdateSortArrow();
    // The status bar.
    void ShowCatalogueSummary();
    void ShowSelectionSummary();
    void SetBusyLamp(LampState state);
    // Settings.
    void LoadSettings();
    bool SaveSettings();
    void StoreColumnWidths();
    bool ReadSettingValue(const char* name, void* buffer, int size);
    // Pictures.
    bool LoadGuiImages();

    // State, for the status bar, the dialog and tests.
    std::uint16_t sortType() const { return m_sortType; }
    bool showErased() const { return m_showErased != 0; }
    bool showTapeHeaderSizes() const { return m_showTapeHeaderSizes != 0; }
    const std::array<std::int32_t, 12>& columnWidths() const { return m_columnWidths; }
    int colourDepth() const { return m_colourDepth; }
    const QString& exeFolder() const { return m_exeFolder; }
    const QString& lastGoodFile() const { return m_lastGoodFile; }
    bool reofferPending() const { return m_reofferPending; }
    const QString& applicationTitle() const { return m_applicationTitle; }
    const TImageList& imageList() const { return m_imageList; }
    const std::array<QPixmap, 3>& statusLamps() const { return m_statusLamps; }
    const std::array<QIcon, 4>& formatIcons() const { return m_formatIcons; }
    CatalogueModel* catalogueModel() const { return m_model; }
    QTableView* listView() const { return m_listView; }
    TStatusBar* statusBar1() const { return m_statusBar; }
    const TOpenDialog& openDialog1() const { return m_openDialog; }
    // How often the selection summary has been worked out (once per selection change).
    int selectionSummaryCount() const { return m_selectionSummaryCount; }

    // Test seam: stands in for the modal properties dialog.
    using PropertiesDialogHook = std::function<void(QWidget* owner)>;
    static void setPropertiesDialogHook(PropertiesDialogHook hook);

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

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildControls();
    void FormCreate(const StartupOptions& options);
    void FormShow();
    void FormClose();
    void setApplicationTitle(const QString& title);
    // True while the table has its six columns: an image is shown.
    bool imageShown() const;
    void showPropertiesDialog();

    // Controls.
    QToolBar* m_toolBar = nullptr;
    std::array<QToolButton*, 3> m_speedButtons{};
    QTableView* m_listView = nullptr;
    CatalogueModel* m_model = nullptr;
    TStatusBar* m_statusBar = nullptr;
    QMenuBar* m_mainMenu = nullptr;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_optionsMenu = nullptr;
    QMenu* m_sortMenu = nullptr;
    QAction* m_newImageItem = nullptr;
    QAction* m_openImageItem = nullptr;
    QAction* m_closeImageItem = nullptr;
    QAction* m_exitItem = nullptr;
    QAction* m_actionsItem = nullptr;
    QAction* m_configurationItem = nullptr;
    QAction* m_varOptionsItem = nullptr;
    QAction* m_helpItem = nullptr;
    std::array<QAction*, 8> m_sortItems{};
    TOpenDialog m_openDialog;
    TImageList m_imageList;

    // Pictures owned by the window.
    std::array<QPixmap, 3> m_statusLamps;
    std::array<QIcon, 4> m_formatIcons;

    // Start-up and frame.
    int m_colourDepth = 0;
    bool m_appMinimized = false;
    int m_osMajorVersion = 0;
    QString m_exeFolder;
    bool m_ntNoticePending = true;
    bool m_endRequested = false;
    bool m_startupStopped = false;
    bool m_closed = false;
    QString m_applicationTitle;

    // Opening.
    QString m_lastGoodFile;
    bool m_reofferPending = false;

    // View options and settings.
    std::uint16_t m_sortType = 0x0001;
    std::uint8_t m_showErased = 1;
    std::uint8_t m_showTapeHeaderSizes = 0;
    bool m_viewOptionChecked = false; // the view option item's mark as last set
    std::array<std::int32_t, 12> m_columnWidths{100, 200, 65, 65, 65, 65, 100, 200, 70, 70, 70, 50};
    bool m_suppressSelectionSummary = false;
    int m_selectionSummaryCount = 0;
    std::unique_ptr<SettingsStore> m_store; // open while settings load or save
};

} // namespace Unit1
