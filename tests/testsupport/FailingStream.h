#pragma once
// Streams whose reads fail where a test says, as a disk whose later sectors cannot be read or a
// file cut short under the reader: the readers meet the failure through the stream operations
// exactly as they would meet the operating system's.
#include <cstdint>
#include <string>

#include "FileStreaming.h"
#include "ImageBuilders.h"

namespace testsupport {

// A stream over the bytes whose reads fail from offset failFrom on (never when it is negative).
// Reads before it give the bytes, a read that reaches it fails as a whole. Its file facts are
// those of a plain file of that size.
FileStreaming::FileStreamRef failingStream(imagebuilders::Bytes bytes, std::int64_t failFrom);

// The same, and the file facts cannot be had either.
FileStreaming::FileStreamRef streamWithoutInformation(imagebuilders::Bytes bytes);

} // namespace testsupport
