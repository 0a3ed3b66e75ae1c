#pragma once
// The 23 pictures the window loads at start-up, with the folder each one comes from at a colour depth:
// the 21 of the four formats, then the icons of SCL and TZX.
#include <string>
#include <vector>

namespace packagetest {

enum class PictureRole { ListGlyph, ButtonGlyph, Lamp, FormatIcon };

struct GuiPicture {
    std::string path;
    PictureRole role;
};

// A depth of 8 picks c16 everywhere; any other depth picks c256 for the sort arrows and c16M for
// the button glyphs and the lamps. The nine file glyphs and the icons are the same at every depth.
inline std::vector<GuiPicture> guiPicturePaths(int colourDepth)
{
    const bool palette16 = colourDepth == 8;
    std::vector<GuiPicture> out;
    for (const char* name : {"DiskFile_Basic", "DiskFile_Codes", "DiskFile_Data", "DiskFile_Other", "DiskFile_Stream",
                             "TapeFile_Array", "TapeFile_Block", "TapeFile_Bytes", "TapeFile_Program"})
        out.push_back({std::string("Glyphs/c16/") + name + ".bmp", PictureRole::ListGlyph});
    for (const char* name : {"SortUp", "SortDown"})
        out.push_back(
            {std::string("Glyphs/") + (palette16 ? "c16/" : "c256/") + name + ".bmp", PictureRole::ListGlyph});
    for (const char* name : {"Btn_New", "Btn_Open", "Btn_Utils"})
        out.push_back(
            {std::string("Glyphs/") + (palette16 ? "c16/" : "c16M/") + name + ".bmp", PictureRole::ButtonGlyph});
    for (const char* name : {"Ball_grey", "Ball_red", "Ball_green"})
        out.push_back({std::string("Glyphs/") + (palette16 ? "c16/" : "c16M/") + name + ".bmp", PictureRole::Lamp});
    for (const char* name : {"FDIdisk5", "TRDdisk5", "SPCtape", "TAPtape", "SCLdisk", "TZXtape"})
        out.push_back({std::string("Icons/") + name + ".ico", PictureRole::FormatIcon});
    return out;
}

// Every picture a package for all depths holds (31 paths, each once).
inline std::vector<GuiPicture> allPackagePictures()
{
    std::vector<GuiPicture> out = guiPicturePaths(8);
    for (const GuiPicture& picture : guiPicturePaths(32))
        if (picture.path.find("/c256/") != std::string::npos || picture.path.find("/c16M/") != std::string::npos)
            out.push_back(picture);
    return out;
}

} // namespace packagetest
