// Pictures for fixtures, encoded by wxImage (and ImageMagick for GIF): apart from the rest of the
// test support, so that a test of a GUI-free library never loads the toolkit.
#pragma once

#include <filesystem>
#include <string>

#include "support/x11.h"

namespace pindle_test {

// A picture, `left` on its left half and `right` on its right half, in `format`: "png", "jpg" (at
// quality 100) or "bmp" encoded by wxImage, "gif" by ImageMagick.
std::string pictureBytes(int width, int height, Rgb left, Rgb right, const std::string& format);
// The same written to `out`, in the format its extension names (.png, .gif, .bmp), otherwise JPEG.
void makePicture(const std::filesystem::path& out, int width, int height, Rgb left, Rgb right);
inline void makePicture(const std::filesystem::path& out, int width, int height, Rgb colour) {
    makePicture(out, width, height, colour, colour);
}

}  // namespace pindle_test
