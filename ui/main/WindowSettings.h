#pragma once
// The seven values that the window keeps between runs: their names, their defaults and their raw
// little-endian byte layouts. No Qt here: the window applies the values, a backend stores them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "SettingsStore.h"

namespace Unit1 {

inline constexpr std::int32_t DefaultWindowWidth = 595;
inline constexpr std::int32_t DefaultWindowHeight = 424;

// Tape columns 0 to 5, then disk columns 0 to 5.
inline constexpr std::size_t ColumnWidthCount = 12;
inline constexpr std::size_t TapeColumnsFirst = 0;
inline constexpr std::size_t DiskColumnsFirst = 6;
inline constexpr std::array<std::int32_t, ColumnWidthCount> DefaultColumnWidths{100, 200, 65, 65, 65, 65,
                                                                                100, 200, 70, 70, 70, 50};

struct TWindowBounds {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = DefaultWindowWidth;
    std::int32_t Height = DefaultWindowHeight;

    bool operator==(const TWindowBounds& other) const
    {
        return Left == other.Left && Top == other.Top && Width == other.Width && Height == other.Height;
    }
    bool operator!=(const TWindowBounds& other) const { return !(*this == other); }
};

// The default size centred on a screen of the given size, both halves truncated toward zero.
TWindowBounds DefaultWindowBounds(std::int32_t screenWidth, std::int32_t screenHeight);

// A screen's place on the desktop, in the pixels of the window bounds.
struct TScreenArea {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};

// The bounds to apply of stored ones. A window that would show on some screen, even in part,
// at no less than the minimum size, stays as stored. One that would be on no screen at all (a
// monitor since unplugged, another layout or scale factor) could never be reached: it comes
// onto the primary screen, centred, keeping its size where that fits the screen and taking the
// screen's width or height where it does not. With no screen known the stored bounds stay.
TWindowBounds ReachableBounds(const TWindowBounds& stored, const std::vector<TScreenArea>& screens,
                              const TScreenArea& primary, std::int32_t minimumWidth, std::int32_t minimumHeight);

// The widths of a window's frame around its inside.
struct TFrameMargins {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
};

// Of the areas, the one that holds the most of the bounds; `fallback` when none holds any.
TScreenArea AreaHolding(const TWindowBounds& bounds, const std::vector<TScreenArea>& areas,
                        const TScreenArea& fallback);

// The bounds of a window's inside such that the window, frame included, fits the area (a screen's
// available area, without its panels) in each direction in which it is larger: there it takes
// the area's width or height less the frame, never less than the minimum, and its frame starts at
// the area's edge. A direction in which it fits stays as it is, on the screen or partly off it.
TWindowBounds FitIntoArea(const TWindowBounds& bounds, const TScreenArea& area, const TFrameMargins& frame,
                          std::int32_t minimumWidth, std::int32_t minimumHeight);

// What the window works with while it runs; the other three values live in the window itself.
struct TViewOptions {
    std::array<std::int32_t, ColumnWidthCount> ColumnWidths = DefaultColumnWidths;
    std::uint8_t ShowErased = 1;
    std::uint8_t ShowTapeHeaderSizes = 0;
    std::uint16_t SortType = 0x0001; // catalogue order
};

struct TWindowSettings {
    std::uint8_t WindowState = 0; // 0 normal, 1 minimized, 2 maximized
    TWindowBounds WindowBounds;
    std::uint8_t GridLines = 0; // 0 off, any other byte on
    TViewOptions View;
};

inline constexpr const char* WindowStateValue = "WindowState";
inline constexpr const char* WindowPositionValue = "WindowPosition";
inline constexpr const char* GridLinesValue = "ListView1.GridLines";
inline constexpr const char* ColumnWidthsValue = "ListView1.Columns.Width";
inline constexpr const char* ShowErasedValue = "Options.flag_ShowErased";
inline constexpr const char* ShowTapeHeaderSizesValue = "Options.flag_ShowTapeHeaderSizes";
inline constexpr const char* SortTypeValue = "Options.flag_SortType";

// Reads one value of the open key into the buffer. True only when the value was read whole with
// exactly the expected size; the buffer is then filled, and otherwise left as it was.
bool ReadSettingValue(SettingsStore& key, const char* name, void* buffer, std::size_t size);

struct TSettingValue {
    std::string Name;
    SettingBytes Bytes;
};

// The seven values as they are written, in the order of writing.
std::vector<TSettingValue> EncodeSettings(const TWindowSettings& settings);

// Reads the seven values from the open key, in the order of loading. A value that does not read
// takes its own default (the bounds: defaultBounds, all four together); the others still read.
TWindowSettings DecodeSettings(SettingsStore& key, const TWindowBounds& defaultBounds);

} // namespace Unit1
