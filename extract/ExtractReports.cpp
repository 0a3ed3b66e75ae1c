/*
 * Pairs the extraction unit's message numbers with their wording, and hands a number, the caller's
 * text and a dialog type to the shared veltrane reporter through the one Reporter object that
 * carries the unit's name and this table.
 */
#include "ExtractReports.h"

namespace extraction {

namespace {

// A row holds the number, the words before the caller's text, how that text is embedded and, where
// needed, the words after it. The limits are spelled out as plain text, 255 from kMaxFileSectors
// and 65533 from kMaxTapeData (65535 - 2), so a change to either constant must be repeated here.
constexpr veltrane::MessageCause kCauses[] = {
    {msgNoSuchRecord, "No record ", veltrane::Embed::Text},
    {msgNoBytes, "Nothing to take out of ", veltrane::Embed::Text, ": it holds no tape data"},
    {msgNoTapeHeader, "No header announces ", veltrane::Embed::Text,
     ", so it has no TR-DOS name or type: take it raw or as TAP"},
    {msgNoTapeData, "No data block follows the header ", veltrane::Embed::Text,
     ", so it makes no TR-DOS file: take it raw or as TAP"},
    {msgTooLongForDisk, "Too long for a TR-DOS file of at most 255 sectors: ", veltrane::Embed::Text},
    {msgNameCut, "Tape name cut to the 8 characters of a TR-DOS name: ", veltrane::Embed::Text},
    {msgFileExists, "File ", veltrane::Embed::Quoted, " exists already"},
    {msgFolderUnusable, "Cannot use the folder ", veltrane::Embed::Text},
    {msgCreateFailed, "Cannot make a new file in the folder ", veltrane::Embed::Text},
    {msgWriteFailed, "Cannot write ", veltrane::Embed::Text, "; nothing of it was kept"},
    {msgIsTheImage, "File ", veltrane::Embed::Quoted, " is the image being read, which is never written"},
    {msgNotAFile, "Name ", veltrane::Embed::Quoted, " is taken by something that is no file, which is never replaced"},
    {msgBlockTooShort, "Too short for a flag and a checksum: ", veltrane::Embed::Text},
    {msgNotAName, "Not the name of a file in the folder: ", veltrane::Embed::Quoted},
    {msgNoPicture, "The PNG picture could not be made: ", veltrane::Embed::Text},
    {msgTooLongForTap, "Too long for a tape block of at most 65533 bytes: ", veltrane::Embed::Text},
};

} // namespace

// The extern declaration in the header gives this object external linkage; a constexpr variable is
// otherwise private to its translation unit.
constexpr veltrane::UnitReporter Reporter{UnitName, true, kCauses};

void ReportUnitError(std::uint16_t id, std::string_view callerText, veltrane::DialogType type)
{
    veltrane::reportUnitError(Reporter, id, callerText, type);
}

} // namespace extraction
