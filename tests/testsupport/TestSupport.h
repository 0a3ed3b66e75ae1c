#pragma once
// What tests share beyond the image builders: the process's open descriptors, the real samples,
// files of unusual sizes and times, and an FDI cut short in its catalogue.
#include <cstdint>
#include <string>

#include "ImageBuilders.h"

namespace testsupport {

// Number of open file descriptors of this process (-1 where it cannot be counted).
int openDescriptorCount();

// Folder of the real sample images from other tools, or empty when absent.
std::string samplesFolder();

// A new folder on a file system that keeps times far outside 1901..2446 (tmpfs does; ext4 clamps
// them): under `preferred` where that one does, else under /dev/shm; empty when neither does.
std::string folderKeepingFarTimes(const std::string& preferred);

// The disk as a 40-track, one-sided FDI without track data whose first catalogue sector lies at
// the very end of the file, which ends after `kept` bytes of that sector.
imagebuilders::Bytes fdiWithCatalogueCut(const imagebuilders::DiskImageBuilder& disk, std::size_t kept);

// Writes a file of `size` zero bytes into the folder as a hole, which costs no disk; returns its
// full path, or empty when the file system cannot hold it.
std::string sparseZeroFile(const imagebuilders::TempDir& folder, const std::string& name, std::int64_t size);

// Whether a process of this build can be held to a small address space, to meet an allocation
// that fails: only where RLIMIT_AS is enforced (Linux), and not under AddressSanitizer, whose
// shadow memory alone maps far more.
bool canLimitAddressSpace();

// Lets the calling process map at most `extra` bytes beyond what it has mapped now. For a child
// process only: nothing gives the room back.
bool limitAddressSpace(std::int64_t extra);

} // namespace testsupport
