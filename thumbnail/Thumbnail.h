#pragma once
// An image's loading screen as a file manager's thumbnail: the picture fitted into a square of
// SIZE pixels, keeping the screen's 4:3, enlarged by whole multiples without smoothing (the
// Spectrum's pixels stay square blocks) and made smaller by area averaging (each pixel the mean of
// the screen's pixels under it). The picture is the screen's 256 x 192 pixels alone: the border
// is no part of a screen's bytes, so it is not drawn.
#include <string>

#include "Pictures.h"
#include "zxMedia.h"

namespace thumbnail {

// The sizes of a thumbnail: SIZE from 1 to this.
inline constexpr int kLargestSize = 4096;

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size& other) const { return width == other.width && height == other.height; }
};

// The thumbnail of a 256 x 192 screen within a square of `size`: the largest whole multiple of
// the screen that fits from 256 on (1 x for 256 to 511, 2 x for 512 to 767 ...); below 256, `size`
// wide and three quarters of it high, rounded (at least 1).
Size ThumbnailSize(int size);

// The picture at `size`: each pixel repeated when `size` is a whole multiple of it, and otherwise
// (a smaller size) each channel the mean of the picture's pixels under the thumbnail's pixel, each
// weighed by how much of it lies there, rounded to the nearest.
content::Picture ScalePicture(const content::Picture& picture, Size size);

// The thumbnail of the image at `path` (a file, or an archive whose first image with a loading
// screen gives it), as PNG bytes. False when it has no loading screen that reads whole or the PNG
// cannot be made: reports go to the current sink, and `problem` says what they do not.
bool MakeThumbnail(const std::string& path, int size, std::string& png, std::string& problem);

} // namespace thumbnail
