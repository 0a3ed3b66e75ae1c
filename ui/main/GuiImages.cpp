/*
 * Fills the window's pictures in four passes, joining folder, name and extension into a path and
 * loading it through the package reader. The colour depth chooses folders for the arrows, buttons
 * and lamps, while file glyphs and icons have fixed ones. Button glyphs are handed straight to the
 * form; the rest stay in the TGuiPictures.
 */
#include "GuiImages.h"

#include <string>

#include <QImage>
#include <QToolButton>
#include <QWidget>

#include "CatalogueRows.h"
#include "MainWindowReport.h"
#include "PAK_format.h"
#include "PAK_pictures.h"
#include "Vars.h"

namespace Unit1 {

namespace {

// The position in this table is the glyph's index in ImageList16, so the order must agree with the
// indexes that rows and headers use.
const char* const GlyphNames[11] = {"DiskFile_Basic",   "DiskFile_Codes", "DiskFile_Data",  "DiskFile_Other",
                                    "DiskFile_Stream",  "TapeFile_Array", "TapeFile_Block", "TapeFile_Bytes",
                                    "TapeFile_Program", "SortUp",         "SortDown"};
const char* const ButtonGlyphNames[3] = {"Btn_New", "Btn_Open", "Btn_Utils"};
const char* const LampNames[3] = {"Ball_grey", "Ball_red", "Ball_green"};
// The names follow the slots of FormatIcons, whose size bounds the loading loop, so both must grow
// together.
const char* const IconNames[6] = {"FDIdisk5", "TRDdisk5", "SPCtape", "TAPtape", "SCLdisk", "TZXtape"};

std::string glyphPath(const char* folder, const char* name)
{
    return std::string(Vars::GlyphsFolder) + folder + name + Vars::BitmapExtension;
}

// The nine file glyphs have one folder; the sort arrows, the buttons and the lamps have a second
// one for displays of more than 256 colours.
const char* listGlyphFolder(int index, int colourDepth)
{
    // At depth 8 all eleven glyphs come from Colour16Folder; at 32 only the two arrows change to
    // Colour256Folder.
    return index < catalogue::SortUp || colourDepth == 8 ? Vars::Colour16Folder : Vars::Colour256Folder;
}

const char* buttonFolder(int colourDepth) { return colourDepth == 8 ? Vars::Colour16Folder : Vars::Colour16MFolder; }

} // namespace

bool LoadGuiImages(PAK_format::PackageReader& package, int colourDepth, QWidget& form, TGuiPictures& pictures)
{
    for (int i = 0; i < 11; ++i) {
        QImage bitmap;
        if (!PAK_format::LoadPackageBitmap(package, glyphPath(listGlyphFolder(i, colourDepth), GlyphNames[i]), bitmap))
            return false;
        // The top-left pixel gives the mask colour; a null image has no pixel to read, so 0 stands
        // in.
        const QRgb maskColour = bitmap.isNull() ? 0 : bitmap.pixel(0, 0);
        // A glyph stored at another index would shift the pictures after it, so a mismatch ends
        // the load.
        if (pictures.ImageList16.addMasked(bitmap, maskColour) != i) {
            catalogue::ReportMainWindowError(catalogue::msgImageListPaste, {}, veltrane::DialogType::Error);
            return false;
        }
    }
    const char* folder = buttonFolder(colourDepth);
    for (int n = 1; n <= 3; ++n) {
        QImage bitmap;
        if (!PAK_format::LoadPackageBitmap(package, glyphPath(folder, ButtonGlyphNames[n - 1]), bitmap))
            return false;
        const QPixmap glyph = QPixmap::fromImage(transparentByBottomLeft(bitmap));
        if (auto* button = form.findChild<QToolButton*>(QStringLiteral("SpeedButton%1").arg(n))) {
            button->setIcon(QIcon(glyph));
            // Each side is capped separately: a 48 x 30 glyph gets an icon size of 40 x 30, within
            // which QIcon keeps its proportions.
            button->setIconSize(glyph.size().boundedTo(ButtonGlyphRoom));
        }
    }
    for (std::size_t k = 0; k < 3; ++k) {
        QImage bitmap;
        if (!PAK_format::LoadPackageBitmap(package, glyphPath(folder, LampNames[k]), bitmap)) {
            // The failed slot is emptied so that it cannot keep an earlier picture.
            pictures.StatusLamps[k] = QPixmap();
            return false;
        }
        pictures.StatusLamps[k] = QPixmap::fromImage(transparentByBottomLeft(bitmap));
    }
    for (std::size_t k = 0; k < pictures.FormatIcons.size(); ++k) {
        QIcon icon;
        if (!PAK_format::LoadPackageIcon(package, std::string(Vars::IconsFolder) + IconNames[k] + Vars::IconExtension,
                                         icon)) {
            pictures.FormatIcons[k] = QIcon();
            return false;
        }
        pictures.FormatIcons[k] = icon;
    }
    return true;
}

} // namespace Unit1
