#pragma once
// A picture as the bytes of a PNG file, encoded by libpng: 8-bit RGB, no alpha.
#include <string>

#include "Pictures.h"

namespace extraction {

// False with libpng's reason when the picture cannot be encoded.
bool EncodePng(const content::Picture& picture, std::string& png, std::string& problem);

} // namespace extraction
