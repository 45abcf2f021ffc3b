// Pictures cut down to the header that declares their size: a few bytes that declare gigapixels,
// as a hostile picture store would hold them.
#pragma once

#include <cstdint>
#include <string>

namespace pindle_test {

std::string pngHeader(uint32_t width, uint32_t height);
// A baseline (`sof` 0xC0) or progressive (0xC2) JPEG up to its frame header.
std::string jpegHeader(unsigned width, unsigned height, unsigned sof = 0xC0);
// A screen of the given size with one frame of its own size and a few bytes of image data.
std::string gifWithFrame(unsigned screenWidth, unsigned screenHeight, unsigned width,
                         unsigned height);
// A BMP's file and info headers; `rle8` declares run-length-encoded 8-bit pixels.
std::string bmpHeader(int32_t width, int32_t height, bool rle8 = false);

}  // namespace pindle_test
