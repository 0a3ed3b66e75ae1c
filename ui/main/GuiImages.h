#pragma once
// Every picture the window shows, loaded once at start-up from the open package (or a loose file
// beside it), some of them picked by the display's colour depth.
#include <array>

#include <QIcon>
#include <QPixmap>
#include <QSize>

#include "ImageList16.h"

class QWidget;

namespace PAK_format {
class PackageReader;
}

namespace Unit1 {

// The pictures the main window owns for the life of the program.
struct TGuiPictures {
    TImageList ImageList16;             // row glyphs 0 to 8, sort arrows 9 (up) and 10 (down)
    std::array<QPixmap, 3> StatusLamps; // grey, red, green
    std::array<QIcon, 6> FormatIcons;   // FDI, TRD, SPC, TAP, then SCL and TZX
};

// The most of a 56 x 56 toolbar button that a glyph takes above its caption: a glyph up to this
// size is drawn at its own size, a larger one is scaled down to fit.
inline constexpr QSize ButtonGlyphRoom(40, 34);

// Loads the eleven list glyphs, the three button glyphs (each given to the form's child
// "SpeedButton" n), the three lamps and the six icons, in that order, through the open package.
// Stops at the first picture that fails, after its report, and returns false; what was loaded
// before stays. A picture that cannot be decoded or does not fit the image list throws instead.
bool LoadGuiImages(PAK_format::PackageReader& package, int colourDepth, QWidget& form, TGuiPictures& pictures);

} // namespace Unit1
