/*
 * Builds small binary picture files in memory by joining strings: the byte-order helpers turn each
 * number into raw bytes, big-endian for PNG and JPEG, little-endian for GIF and BMP, and the
 * builders set them between fixed markers.
 */
#include "picture_headers.h"

namespace pindle_test {

namespace {

std::string be16(unsigned v) { return {static_cast<char>(v >> 8), static_cast<char>(v & 0xff)}; }
std::string le16(unsigned v) { return {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)}; }
std::string be32(uint32_t v) { return be16(v >> 16) + be16(v & 0xffff); }
std::string le32(int32_t v) {
    auto u = static_cast<uint32_t>(v);
    return le16(u & 0xffff) + le16(u >> 16);
}
// Zero bytes have to come from here, since appending a plain literal stops at its first NUL.
std::string zeros(size_t n) { return std::string(n, '\0'); }

}  // namespace

std::string pngHeader(uint32_t width, uint32_t height) {
    return "\x89PNG\r\n\x1a\n" + be32(13) + "IHDR" + be32(width) + be32(height) + "\x08\x02" +
           zeros(3) + be32(0);
}

// The frame header's length, 11, counts itself (2), the precision (1), height and width (4) and
// one component (1 + 3). Height comes before width.
std::string jpegHeader(unsigned width, unsigned height, unsigned sof) {
    return "\xFF\xD8\xFF\xE0" + be16(16) + "JFIF" + zeros(1) + "\x01\x01" + zeros(1) + be16(1) +
           be16(1) + zeros(2) + "\xFF" + static_cast<char>(sof) + be16(11) + "\x08" + be16(height) +
           be16(width) + "\x01\x01\x11" + zeros(1);
}

std::string gifWithFrame(unsigned screenWidth, unsigned screenHeight, unsigned width,
                         unsigned height) {
    return "GIF89a" + le16(screenWidth) + le16(screenHeight) + zeros(3) + "\x2C" + le16(0) +
           le16(0) + le16(width) + le16(height) + zeros(1) + "\x02\x02\x44\x01" + zeros(1) + "\x3B";
}

std::string bmpHeader(int32_t width, int32_t height, bool rle8) {
    return "BM" + le32(64) + zeros(4) + le32(54) + le32(40) + le32(width) + le32(height) + le16(1) +
           le16(8) + le32(rle8 ? 1 : 0) + zeros(20) + std::string("\x00\x01\x05\x00\x00\x01", 6);
}

}  // namespace pindle_test
