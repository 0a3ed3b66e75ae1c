#pragma once
// Picture loaders over the package reader; Qt's own BMP and ICO decoders do the decoding.
#include <stdexcept>
#include <string>

class QImage;
class QIcon;

namespace PAK_format {

// Packed data that is not a valid picture, or is cut short. Start-up shows it and ends.
class PictureDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

bool LoadPackageBitmap(const std::string& name, QImage& bitmap);
bool LoadPackageIcon(const std::string& name, QIcon& icon);

} // namespace PAK_format
