/*
 * Holds names, paths and words as inline constants, so the source files that include it share one
 * definition of each. Folder names end in a slash and extensions start with a dot, so the pieces
 * join by plain concatenation.
 */
#pragma once
// Program-wide constant strings.
namespace Vars {

inline constexpr const char* ProductName = "Veltrane";
inline constexpr const char* OrganizationName = "Orlambe";
inline constexpr const char* RegistryKeyPath = "\\SOFTWARE\\Orlambe\\Veltrane";
inline constexpr const char* PackageFileName = "newpak1.pak";

// What both programs' --version print after their name and version, a line each.
inline constexpr const char* CopyrightLine = "Copyright (c) 2026 the Veltrane developers";
inline constexpr const char* LicenseLine = "License: MIT <https://opensource.org/licenses/MIT>";

inline constexpr const char* GlyphsFolder = "Glyphs/";
inline constexpr const char* IconsFolder = "Icons/";
inline constexpr const char* Colour16Folder = "c16/";
inline constexpr const char* Colour256Folder = "c256/";
inline constexpr const char* Colour16MFolder = "c16M/";
inline constexpr const char* BitmapExtension = ".bmp";
inline constexpr const char* IconExtension = ".ico";

inline constexpr const char* WordFile = "file";
inline constexpr const char* WordBlock = "block";
// Singular and without spaces: byteWord in Utilities.cpp puts a space before it and adds an s for
// a count other than 1.
inline constexpr const char* WordByte = "byte";
inline constexpr const char* WordNoFiles = "No files";

} // namespace Vars
