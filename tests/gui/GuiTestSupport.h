#pragma once
// What the window tests share: the built package, packages made in the test, settings
// reset, and a harness that captures reports and message boxes instead of showing them.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include "CatalogueModel.h"
#include "ImageBuilders.h"
#include "Messages.h"
#include "ReportUnitError.h"
#include "Unit1.h"
#include "zxMedia.h"

class QAction;
class QTableView;
class QWidget;

namespace Unit1 {

// What the window keeps to itself, read by the tests (and nothing else).
class TForm1TestAccess {
public:
    static std::uint16_t sortType(const TForm1& form) { return form.m_view.SortType; }
    static bool showErased(const TForm1& form) { return form.m_view.ShowErased != 0; }
    static bool showTapeHeaderSizes(const TForm1& form) { return form.m_view.ShowTapeHeaderSizes != 0; }
    static const std::array<std::int32_t, 12>& columnWidths(const TForm1& form) { return form.m_view.ColumnWidths; }
    static int colourDepth(const TForm1& form) { return form.m_colourDepth; }
    static const QString& exeFolder(const TForm1& form) { return form.m_exeFolder; }
    static const QString& lastGoodFile(const TForm1& form) { return form.m_lastGoodFile; }
    static bool reofferPending(const TForm1& form) { return form.m_reofferPending; }
    static const TGuiPictures& pictures(const TForm1& form) { return form.m_pictures; }
    static const PAK_format::PackageReader& package(const TForm1& form) { return form.m_package; }
    static const TOpenDialog& openDialog(const TForm1& form) { return form.m_openDialog; }
    // How often the selection summary has been worked out (once per selection change).
    static int selectionSummaryCount(const TForm1& form) { return form.m_selectionSummaryCount; }
    // While set, stands in for the modal properties dialog.
    static void setPropertiesDialogHook(std::function<void(QWidget*)> hook)
    {
        TForm1::propertiesDialogHook() = std::move(hook);
    }
};

} // namespace Unit1

namespace guitest {

using Access = Unit1::TForm1TestAccess;

// The window's controls, found by their component names.
QTableView* listView(const Unit1::TForm1& form);
Unit1::TStatusBar* statusBar(const Unit1::TForm1& form);
Unit1::CatalogueModel* catalogueModel(const Unit1::TForm1& form);
const Unit1::TImageList& imageList(const Unit1::TForm1& form);
// A menu item or row action of the window or of one of its controls; null when there is none.
QAction* action(const QObject& owner, const char* name);
// The selected rows of ListView1, top to bottom.
QList<int> selectedRows(const Unit1::TForm1& form);

using imagebuilders::Bytes;

// Folder of the built program and its newpak1.pak.
QString builtBinFolder();
QString builtPackagePath();

// The entries of a package file by name, in directory order.
struct PackageEntry {
    std::string name;
    Bytes data;
};
std::vector<PackageEntry> readPackage(const QString& path);
Bytes writePackage(const std::vector<PackageEntry>& entries);
// A Windows bitmap of the image.
Bytes bitmapBytes(const QImage& image);

// Writes the built package, changed as asked, as newpak1.pak into the folder.
void writeChangedPackage(const imagebuilders::TempDir& folder, const std::vector<std::string>& without,
                         const std::map<std::string, Bytes>& replaced = {});

// Switches QStandardPaths to its test mode and gives this test process a settings folder of its
// own, so that test processes running side by side never read each other's settings.
void useTestSettings();
// Empties the INI settings of the test user.
void clearSettings();
// Raw value of the INI settings, or a null array when missing or not raw bytes.
QByteArray storedSetting(const char* name);

struct Message {
    Unit1::MessageKind kind;
    QString text;
};

// Installs a capturing report sink and a message hook for its lifetime.
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    QStringList reportTexts() const;
    std::vector<veltrane::Report> reports() const { return m_sink.reports; }
    const std::vector<Message>& messages() const { return m_messages; }
    void clear();

private:
    veltrane::CapturingReportSink m_sink;
    veltrane::ScopedReportSink m_guard;
    std::vector<Message> m_messages;
};

// The report text of a unit ("Unit 'x' reports ...") or the product ('Veltrane' reports ...).
QString unitReport(const char* unit, int id, const QString& cause);
QString productReport(int id, const QString& cause);

// A main window as the program starts it, on a medium of its own, with the reports and message
// boxes captured from before its start-up to its end. Its package is the built one unless the test
// names a folder of its own. Going out of scope takes the window down and empties the settings, so
// that the next test starts as on a first run.
class TestWindow {
public:
    explicit TestWindow(const QStringList& arguments = {}, int colourDepth = 0, const QString& packageFolder = {});
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    Unit1::TForm1* get() const { return m_form.get(); }
    Unit1::TForm1* operator->() const { return m_form.get(); }
    Unit1::TForm1& operator*() const { return *m_form; }

    // Shows the window and waits until it is exposed, or until it is the active window.
    [[nodiscard]] bool showExposed();
    [[nodiscard]] bool showActive();

    // The next run of the program: this window down, then a new one with these arguments on a
    // medium as new, over the settings that this one left. The capture goes on.
    void restart(const QStringList& arguments = {});
    // Takes the window down; the settings stay as it left them.
    void destroy();

    const zxMedia::MediaState& media() const { return m_media; }
    Capture& capture() { return m_capture; }

private:
    void start(const QStringList& arguments);

    Capture m_capture;
    int m_colourDepth;
    QString m_packageFolder;
    zxMedia::MediaState m_media;
    std::unique_ptr<Unit1::TForm1> m_form;
};

// Full path of a file written into the folder, as QString.
QString writeFile(const imagebuilders::TempDir& folder, const std::string& name, const Bytes& bytes);

// Texts of one column of the table, top to bottom.
QStringList columnTexts(const Unit1::TForm1& form, int column);

// Acts on the window of that object name once it shows, from the event loop of whatever modal
// dialog runs then; the flag tells whether it came (a few seconds are waited for it).
std::shared_ptr<bool> whenShown(const QString& objectName, std::function<void(QWidget*)> act);

} // namespace guitest
