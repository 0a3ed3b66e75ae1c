#pragma once
// The program's side of the archive reader: finds veltrane-unpack, starts it on one job with the
// archive's descriptor and the member's files, reads its answer within bounds of its own, and
// gives its reports in the unit's form. Not part of the interface.
#include <string>

#include "FileStreaming.h"
#include "MemberSource.h"
#include "UnpackProtocol.h"

namespace Archive::detail {

// The archive reader's path: the environment's VELTRANE_UNPACK where set (the tests set it), else
// veltrane-unpack beside the running program; empty when the program's folder cannot be found.
std::string ReaderPath();

// Runs the job on the archive open in `archive`; `files` are the member's, for an inflation. True
// when the reader answered in full: its reports have been given, in order, and `answer` holds the
// rest. False after a report of the unit's own: the reader cannot be started, met its limits,
// died, or answered out of protocol.
bool RunReader(const UnpackJob& job, const FileStreaming::FileStreamRef& archive, MemberFiles* files, Answer& answer);

} // namespace Archive::detail
