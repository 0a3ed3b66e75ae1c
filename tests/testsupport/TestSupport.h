#pragma once
// What tests share beyond the image builders: the process's open descriptors and the real samples.
#include <string>

#include "ImageBuilders.h"

namespace testsupport {

// Number of open file descriptors of this process (-1 where it cannot be counted).
int openDescriptorCount();

// Folder of the real sample images from other tools, or empty when absent.
std::string samplesFolder();

} // namespace testsupport
