#pragma once
// The archive reader's two jobs, in the process that runs them: veltrane-unpack, which limits its
// own memory and time first, and the fuzz target. Not part of the interface.
#include "UnpackProtocol.h"

namespace Archive::detail {

// The files of a job: the archive, and for an inflation the two files a member may go into.
struct UnpackFiles {
    int archive = kArchiveFd;
    int small = kSmallFd;
    int large = kLargeFd;
};

// Runs the job and writes its whole answer, ending with its end record, or with the record that
// says the memory allowed ran out. The answer's descriptor is `answer`'s.
void RunUnpackJob(const UnpackJob& job, const UnpackFiles& files, AnswerWriter& answer);

} // namespace Archive::detail
