#pragma once
// Picture loaders over the package reader; Qt's own BMP and ICO decoders do the decoding.
#include <stdexcept>
#include <string>

class QImage;
class QIcon;

namespace PAK_format {

class PackageReader;

// Packed data that is not a valid picture, or is cut short. Start-up shows it and ends.
class PictureDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Load the picture of that name from a loose file beside the reader's package, or else from the
// package itself. A failed read of the package closes the reader.
bool LoadPackageBitmap(PackageReader& reader, const std::string& name, QImage& bitmap);
bool LoadPackageIcon(PackageReader& reader, const std::string& name, QIcon& icon);

} // namespace PAK_format
