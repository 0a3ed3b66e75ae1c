// The window's side of its settings: the seven values read at start-up and applied, and taken
// from the window and written at exit. Their bytes and names are WindowSettings'.
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTableView>

#include "CatalogueModel.h"
#include "CatalogueRows.h"
#include "Messages.h"
#include "Unit1.h"
#include "zxMedia.h"

namespace Unit1 {

static_assert(TViewOptions().SortType == catalogue::sfOriginalOrder, "catalogue order is the default sort word");

void TForm1::LoadSettings()
{
    const std::unique_ptr<SettingsStore> key = createSettingsStore();
    key->openKey();
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QSize screenSize = primary ? primary->geometry().size() : QSize(DefaultWindowWidth, DefaultWindowHeight);
    const TWindowSettings settings = DecodeSettings(*key, DefaultWindowBounds(screenSize.width(), screenSize.height()));
    key->closeKey();

    std::vector<TScreenArea> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->geometry();
        screens.push_back({area.x(), area.y(), area.width(), area.height()});
    }
    const QRect primaryArea = primary ? primary->geometry() : QRect();
    const TWindowBounds bounds = ReachableBounds(
        settings.WindowBounds, screens, {primaryArea.x(), primaryArea.y(), primaryArea.width(), primaryArea.height()},
        minimumWidth(), minimumHeight());
    setGeometry(bounds.Left, bounds.Top, bounds.Width, bounds.Height);
    // A byte other than 1 or 2 shows the window in its normal state.
    const std::uint8_t state = settings.WindowState;
    setWindowState(state == 1 ? Qt::WindowMinimized : state == 2 ? Qt::WindowMaximized : Qt::WindowNoState);
    m_listView->setShowGrid(settings.GridLines != 0);
    m_view = settings.View;
}

bool TForm1::SaveSettings()
{
    const std::unique_ptr<SettingsStore> key = createSettingsStore();
    auto fail = [this, &key]() {
        showMessage(this, MessageKind::Error, QString::fromStdString(key->errorText()));
        key->closeKey();
        return false;
    };
    if (!key->openKey())
        return fail();

    TWindowSettings settings;
    const Qt::WindowStates states = windowState();
    settings.WindowState = m_appMinimized || (states & Qt::WindowMinimized) ? 1
                           : (states & Qt::WindowMaximized)                 ? 2
                                                                            : 0;
    // The restored bounds, also of a maximized window.
    const QRect bounds = normalGeometry().isValid() ? normalGeometry() : geometry();
    settings.WindowBounds = {bounds.x(), bounds.y(), bounds.width(), bounds.height()};
    settings.GridLines = m_listView->showGrid() ? 1 : 0;
    settings.View = m_view;
    setEnabled(false);
    setWindowState(Qt::WindowNoState);

    // A value that cannot be written ends the save; the ones before it stay written.
    for (const TSettingValue& value : EncodeSettings(settings)) {
        if (!key->writeValue(value.Name, value.Bytes))
            return fail();
    }
    if (!key->closeKey())
        return fail();
    return true;
}

void TForm1::StoreColumnWidths()
{
    if (!imageShown())
        return;
    std::size_t first = 0;
    switch (m_media.MediaInfo.MediaType) {
    case zxMedia::mtTape:
        first = TapeColumnsFirst;
        break;
    case zxMedia::mtDisk:
        first = DiskColumnsFirst;
        break;
    default:
        return;
    }
    const QHeaderView* header = m_listView->horizontalHeader();
    for (int i = 0; i < catalogue::ColumnCount; ++i)
        m_view.ColumnWidths[first + static_cast<std::size_t>(i)] = header->sectionSize(i);
}

} // namespace Unit1
