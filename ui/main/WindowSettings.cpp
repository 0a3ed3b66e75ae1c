/*
 * Turns window settings into named byte strings and back, and works out where a window can lie on
 * the screens present. At start-up, LoadSettings centres default bounds, lets DecodeSettings
 * replace them with what the store holds, then passes the result through ReachableBounds,
 * AreaHolding and FitIntoArea. At exit, SaveSettings writes the list from EncodeSettings in order.
 * The two directions must agree on names, sizes and byte order, as a value of another size is
 * ignored on reading. The geometry functions touch no window or store, only the rectangles they
 * are given.
 */
#include "WindowSettings.h"

#include <algorithm>
#include <cstring>

#include "LittleEndian.h"

namespace Unit1 {

namespace {

// Lowest byte first: 0x0102 in two bytes gives 02 01. More than four bytes would shift a 32-bit
// value by its full width, which is undefined.
void putLittleEndian(SettingBytes& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void putInt32(SettingBytes& out, std::int32_t value) { putLittleEndian(out, static_cast<std::uint32_t>(value), 4); }

SettingBytes oneByte(std::uint8_t value) { return SettingBytes{value}; }

} // namespace

// Sets the place alone. On a screen smaller than the default size the place comes out negative.
TWindowBounds DefaultWindowBounds(std::int32_t screenWidth, std::int32_t screenHeight)
{
    TWindowBounds bounds;
    bounds.Left = (screenWidth - DefaultWindowWidth) / 2;
    bounds.Top = (screenHeight - DefaultWindowHeight) / 2;
    return bounds;
}

// Sharing one pixel with a screen is enough to keep the stored bounds, unchanged even where they
// are below the minimum size.
TWindowBounds ReachableBounds(const TWindowBounds& stored, const std::vector<TScreenArea>& screens,
                              const TScreenArea& primary, std::int32_t minimumWidth, std::int32_t minimumHeight)
{
    // 64-bit edges: stored values are any four 32-bit numbers.
    const std::int64_t width = std::max(stored.Width, minimumWidth);
    const std::int64_t height = std::max(stored.Height, minimumHeight);
    const std::int64_t left = stored.Left;
    const std::int64_t top = stored.Top;
    // Strict comparisons, so touching is not overlapping: a window at Left 1920 is off a screen
    // that spans 0 to 1920.
    for (const TScreenArea& screen : screens) {
        if (left < static_cast<std::int64_t>(screen.Left) + screen.Width && left + width > screen.Left &&
            top < static_cast<std::int64_t>(screen.Top) + screen.Height && top + height > screen.Top)
            return stored;
    }
    // Without screens the caller's primary area may be empty too, and the code below would shrink
    // the window to nothing.
    if (screens.empty())
        return stored;
    TWindowBounds moved;
    // The primary screen's size wins over the minimum here.
    moved.Width = static_cast<std::int32_t>(std::min<std::int64_t>(width, primary.Width));
    moved.Height = static_cast<std::int32_t>(std::min<std::int64_t>(height, primary.Height));
    moved.Left = primary.Left + (primary.Width - moved.Width) / 2;
    moved.Top = primary.Top + (primary.Height - moved.Height) / 2;
    return moved;
}

TScreenArea AreaHolding(const TWindowBounds& bounds, const std::vector<TScreenArea>& areas, const TScreenArea& fallback)
{
    const TScreenArea* best = &fallback;
    std::int64_t bestShared = 0;
    for (const TScreenArea& area : areas) {
        // The lesser right edge minus the greater left edge. Bounds from 1800 to 2200 share 120
        // with an area from 0 to 1920, and 280 with one from 1920 to 3840.
        const std::int64_t width =
            std::min<std::int64_t>(std::int64_t{bounds.Left} + bounds.Width, std::int64_t{area.Left} + area.Width) -
            std::max(bounds.Left, area.Left);
        const std::int64_t height =
            std::min<std::int64_t>(std::int64_t{bounds.Top} + bounds.Height, std::int64_t{area.Top} + area.Height) -
            std::max(bounds.Top, area.Top);
        // Both sides are tested because two negative ones would multiply to a positive area. On a
        // tie the earlier area stays.
        if (width > 0 && height > 0 && width * height > bestShared) {
            bestShared = width * height;
            best = &area;
        }
    }
    return *best;
}

TWindowBounds FitIntoArea(const TWindowBounds& bounds, const TScreenArea& area, const TFrameMargins& frame,
                          std::int32_t minimumWidth, std::int32_t minimumHeight)
{
    // One direction at a time: the window's inside, where it lies and how long it is, and its
    // frame before and after it.
    auto fit = [](std::int32_t& place, std::int32_t& extent, std::int32_t areaStart, std::int32_t areaExtent,
                  std::int32_t before, std::int32_t after, std::int32_t minimum) {
        // Only the size is tested: a window that fits but sticks out keeps its place.
        if (std::int64_t{extent} + before + after <= areaExtent)
            return;
        // For an area of 1080 with a frame of 30 before and 8 after, 1200 becomes 1042, placed 30
        // from the area's start. The minimum wins over the area, so the far end may still stick
        // out.
        extent = static_cast<std::int32_t>(
            std::max<std::int64_t>(std::int64_t{areaExtent} - before - after, std::max(minimum, 0)));
        place = static_cast<std::int32_t>(std::int64_t{areaStart} + before);
    };
    TWindowBounds fitted = bounds;
    fit(fitted.Left, fitted.Width, area.Left, area.Width, frame.Left, frame.Right, minimumWidth);
    fit(fitted.Top, fitted.Height, area.Top, area.Height, frame.Top, frame.Bottom, minimumHeight);
    return fitted;
}

// The buffer is written only when the stored size matches exactly; DecodeSettings relies on this
// to keep its defaults.
bool ReadSettingValue(SettingsStore& key, const char* name, void* buffer, std::size_t size)
{
    SettingBytes bytes;
    if (!key.readValue(name, bytes) || bytes.size() != size)
        return false;
    // An empty vector may give a null pointer, which memcpy must not get even for no bytes.
    if (size > 0)
        std::memcpy(buffer, bytes.data(), size);
    return true;
}

std::vector<TSettingValue> EncodeSettings(const TWindowSettings& settings)
{
    SettingBytes position;
    putInt32(position, settings.WindowBounds.Left);
    putInt32(position, settings.WindowBounds.Top);
    putInt32(position, settings.WindowBounds.Width);
    putInt32(position, settings.WindowBounds.Height);

    SettingBytes widths;
    for (const std::int32_t width : settings.View.ColumnWidths)
        putInt32(widths, width);

    SettingBytes sortWord;
    putLittleEndian(sortWord, settings.View.SortType, 2);

    return {
        {WindowStateValue, oneByte(settings.WindowState)},
        {WindowPositionValue, position},
        {GridLinesValue, oneByte(settings.GridLines)},
        {ColumnWidthsValue, widths},
        {ShowErasedValue, oneByte(settings.View.ShowErased)},
        {ShowTapeHeaderSizesValue, oneByte(settings.View.ShowTapeHeaderSizes)},
        {SortTypeValue, sortWord},
    };
}

TWindowSettings DecodeSettings(SettingsStore& key, const TWindowBounds& defaultBounds)
{
    // Starts from the defaults; a value that does not read leaves its default in place.
    TWindowSettings settings;
    settings.WindowBounds = defaultBounds;

    std::uint8_t position[16];
    if (ReadSettingValue(key, WindowPositionValue, position, sizeof position)) {
        const veltrane::LittleEndianRecord<16> bounds(position);
        settings.WindowBounds = {bounds.i32<0>(), bounds.i32<4>(), bounds.i32<8>(), bounds.i32<12>()};
    }
    // Single bytes go straight into their fields with no check of range, so users of these fields
    // must cope with any value.
    ReadSettingValue(key, WindowStateValue, &settings.WindowState, 1);
    ReadSettingValue(key, GridLinesValue, &settings.GridLines, 1);
    std::uint8_t widths[4 * ColumnWidthCount];
    if (ReadSettingValue(key, ColumnWidthsValue, widths, sizeof widths)) {
        veltrane::LittleEndianReader reader(widths);
        for (std::size_t i = 0; i < ColumnWidthCount; ++i)
            settings.View.ColumnWidths[i] = reader.i32(4 * i);
    }
    ReadSettingValue(key, ShowErasedValue, &settings.View.ShowErased, 1);
    ReadSettingValue(key, ShowTapeHeaderSizesValue, &settings.View.ShowTapeHeaderSizes, 1);
    std::uint8_t sortWord[2];
    if (ReadSettingValue(key, SortTypeValue, sortWord, sizeof sortWord))
        settings.View.SortType = veltrane::LittleEndianRecord<2>(sortWord).u16<0>();
    return settings;
}

} // namespace Unit1
