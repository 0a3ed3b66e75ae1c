// The window's side of its settings: the seven values read at start-up and applied, and taken
// from the window and written at exit. Their bytes and names are WindowSettings'.
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>

#include "CatalogueModel.h"
#include "CatalogueRows.h"
#include "CatalogueView.h"
#include "Messages.h"
#include "Unit1.h"
#include "zxMedia.h"

namespace Unit1 {

static_assert(TViewOptions().SortType == catalogue::sfOriginalOrder, "catalogue order is the default sort word");

namespace {

TScreenArea screenArea(const QRect& area) { return {area.x(), area.y(), area.width(), area.height()}; }

// The room for windows of the screen that holds most of the bounds: the screen less its panels.
TScreenArea availableAreaHolding(const TWindowBounds& bounds)
{
    std::vector<TScreenArea> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.push_back(screenArea(screen->availableGeometry()));
    const QScreen* primary = QGuiApplication::primaryScreen();
    return AreaHolding(bounds, areas, screenArea(primary ? primary->availableGeometry() : QRect()));
}

} // namespace

void TForm1::LoadSettings()
{
    const std::unique_ptr<SettingsStore> key = createSettingsStore();
    key->openKey();
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QSize screenSize = primary ? primary->geometry().size() : QSize(DefaultWindowWidth, DefaultWindowHeight);
    const TWindowSettings settings = DecodeSettings(*key, DefaultWindowBounds(screenSize.width(), screenSize.height()));
    key->closeKey();

    std::vector<TScreenArea> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.push_back(screenArea(screen->geometry()));
    const TScreenArea primaryArea = screenArea(primary ? primary->geometry() : QRect());
    TWindowBounds bounds =
        ReachableBounds(settings.WindowBounds, screens, primaryArea, minimumWidth(), minimumHeight());
    // The frame is not known before the window is shown: the inside fits now, the whole window
    // once the frame is there (frameShown).
    bounds = FitIntoArea(bounds, availableAreaHolding(bounds), TFrameMargins(), minimumWidth(), minimumHeight());
    setGeometry(bounds.Left, bounds.Top, bounds.Width, bounds.Height);
    m_frameFitPending = true;
    // A byte other than 1 or 2 shows the window in its normal state.
    const std::uint8_t state = settings.WindowState;
    setWindowState(state == 1 ? Qt::WindowMinimized : state == 2 ? Qt::WindowMaximized : Qt::WindowNoState);
    m_listView->setShowGrid(settings.GridLines != 0);
    m_view = settings.View;
}

void TForm1::frameShown()
{
    // Once, in the normal state: a maximized window fits already, and after this first time the
    // user places the window where they like.
    if (!m_frameFitPending || !isVisible())
        return;
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    if (outer == inner)
        return; // no frame yet: a window manager frames the window a moment after it is mapped
    m_frameFitPending = false;
    if (windowState() != Qt::WindowNoState)
        return;
    const TWindowBounds bounds{inner.x(), inner.y(), inner.width(), inner.height()};
    const TFrameMargins frame{inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                              outer.bottom() - inner.bottom()};
    const TWindowBounds fitted =
        FitIntoArea(bounds, availableAreaHolding(bounds), frame, minimumWidth(), minimumHeight());
    if (fitted == bounds)
        return;
    resize(fitted.Width, fitted.Height);
    move(fitted.Left - frame.Left, fitted.Top - frame.Top); // a window's position is that of its frame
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
