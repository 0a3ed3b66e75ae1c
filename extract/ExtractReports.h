#pragma once
// The extraction unit's reporter ("Extract"): its numbered messages, for the run and the writer.
#include <cstdint>
#include <string_view>

#include "ReportUnitError.h"

namespace extraction {

inline constexpr const char* UnitName = "Extract";

enum MessageId : std::uint16_t {
    msgNoSuchRecord = 1,   // an index past the catalogue
    msgNoBytes = 2,        // a TZX block that holds no tape block: a pause, a text, a group
    msgNoTapeHeader = 3,   // a TR-DOS file asked of a tape block that no header announces
    msgNoTapeData = 4,     // a TR-DOS file asked of a header whose data block does not follow it
    msgTooLongForDisk = 5, // a tape file that needs more sectors than a TR-DOS file can have
    msgNameCut = 6,        // warning: a tape name of 10 characters cut to TR-DOS's 8
    msgFileExists = 7,     // the name is taken and the file is not to be replaced
    msgFolderUnusable = 8, // the folder cannot be opened or made
    msgCreateFailed = 9,   // no new file can be made in the folder
    msgWriteFailed = 10,   // writing or renaming failed; the partial file was removed
    msgIsTheImage = 11,    // the name is the image's own file, which is never written
    msgNotAFile = 12,      // the name is taken by a folder or a device, which is never replaced
    msgBlockTooShort = 13, // a tape block without room for its flag and checksum
    msgNotAName = 14,      // a name that is no single file name of the folder: "..", "a/b"
    msgNoPicture = 15,     // the PNG of a picture could not be made
    msgTooLongForTap = 16, // a +3 file of more bytes than a tape block holds
};
extern const veltrane::UnitReporter Reporter;

void ReportUnitError(std::uint16_t id, std::string_view callerText, veltrane::DialogType type);

} // namespace extraction
