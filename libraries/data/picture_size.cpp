#include "data/picture_size.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "data/limits.h"

namespace pindle::data {

namespace {

// Reads fixed-width integers at an offset, or nothing when the data is too short.
class Bytes {
  public:
    explicit Bytes(const std::string& s) : s_(s) {}
    bool has(size_t at, size_t n) const { return at <= s_.size() && n <= s_.size() - at; }
    unsigned u8(size_t at) const { return static_cast<unsigned char>(s_[at]); }
    unsigned be16(size_t at) const { return u8(at) << 8 | u8(at + 1); }
    unsigned le16(size_t at) const { return u8(at) | u8(at + 1) << 8; }
    uint32_t be32(size_t at) const { return uint32_t{be16(at)} << 16 | be16(at + 2); }
    int32_t le32(size_t at) const {
        return static_cast<int32_t>(uint32_t{le16(at)} | uint32_t{le16(at + 2)} << 16);
    }
    bool startsWith(const char* magic, size_t n) const {
        return has(0, n) && s_.compare(0, n, magic, n) == 0;
    }

  private:
    const std::string& s_;
};

// w x h, saturating: a PNG header can declare 4294967295 by 4294967295.
long long area(long long w, long long h) {
    if (w <= 0 || h <= 0) return 0;
    constexpr long long most = std::numeric_limits<long long>::max();
    return w > most / h ? most : w * h;
}

void takeLarger(DeclaredSize& size, long long w, long long h) {
    if (w <= 0 || h <= 0) size.empty = true;
    if (area(w, h) > area(size.width, size.height)) size = {w, h, size.empty};
}

std::optional<DeclaredSize> png(const Bytes& b) {
    // The signature, then IHDR, which must come first.
    if (!b.has(16, 8)) return std::nullopt;
    DeclaredSize size;
    takeLarger(size, b.be32(16), b.be32(20));
    return size;
}

std::optional<DeclaredSize> jpeg(const Bytes& b) {
    size_t at = 2;
    while (b.has(at, 4)) {
        if (b.u8(at) != 0xFF) return std::nullopt;
        const unsigned marker = b.u8(at + 1);
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // no length
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // no frame header before
        // Every start-of-frame marker but DHT, JPG and DAC carries the frame's size.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
            marker != 0xCC) {
            if (!b.has(at + 5, 4)) return std::nullopt;
            DeclaredSize size;
            takeLarger(size, b.be16(at + 7), b.be16(at + 5));
            return size;
        }
        at += 2 + b.be16(at + 2);
    }
    return std::nullopt;
}

// Skips a run of sub-blocks (a length byte, then that many bytes, until a zero length).
std::optional<size_t> skipSubBlocks(const Bytes& b, size_t at) {
    while (b.has(at, 1)) {
        const unsigned n = b.u8(at);
        if (n == 0) return at + 1;
        at += 1 + n;
    }
    return std::nullopt;
}

std::optional<DeclaredSize> gif(const Bytes& b) {
    // The decoder reads every frame into memory, so every frame counts, and the logical screen.
    if (!b.has(6, 7)) return std::nullopt;
    DeclaredSize size;
    takeLarger(size, b.le16(6), b.le16(8));
    size_t at = 13;
    if (b.u8(10) & 0x80) at += 3u << ((b.u8(10) & 7) + 1);
    while (b.has(at, 1)) {
        const unsigned block = b.u8(at);
        std::optional<size_t> next;
        if (block == 0x2C) {  // an image
            if (!b.has(at, 10)) break;
            takeLarger(size, b.le16(at + 5), b.le16(at + 7));
            size_t data = at + 10;
            if (b.u8(at + 9) & 0x80) data += 3u << ((b.u8(at + 9) & 7) + 1);
            next = skipSubBlocks(b, data + 1);  // after the LZW code size
        } else if (block == 0x21) {             // an extension
            next = skipSubBlocks(b, at + 2);
        } else {
            break;  // the trailer, or damage the decoder will find
        }
        if (!next) break;
        at = *next;
    }
    return size;
}

std::optional<DeclaredSize> bmp(const Bytes& b) {
    if (!b.has(14, 4)) return std::nullopt;
    DeclaredSize size;
    if (b.le32(14) == 12) {  // the old OS/2 header
        if (!b.has(18, 4)) return std::nullopt;
        takeLarger(size, b.le16(18), b.le16(20));
    } else {
        if (!b.has(18, 8)) return std::nullopt;
        // A negative height means the rows are stored top down.
        const long long h = b.le32(22);
        takeLarger(size, b.le32(18), h < 0 ? -h : h);
    }
    return size;
}

}  // namespace

std::optional<DeclaredSize> declaredSize(const std::string& bytes) {
    const Bytes b(bytes);
    if (b.startsWith("\x89PNG\r\n\x1a\n", 8)) return png(b);
    if (b.startsWith("\xFF\xD8", 2)) return jpeg(b);
    if (b.startsWith("GIF87a", 6) || b.startsWith("GIF89a", 6)) return gif(b);
    if (b.startsWith("BM", 2)) return bmp(b);
    return std::nullopt;
}

void checkDeclaredSize(const std::string& bytes, const std::string& name) {
    const std::optional<DeclaredSize> size = declaredSize(bytes);
    if (!size) return;
    const std::string dims = std::to_string(size->width) + "x" + std::to_string(size->height);
    if (size->empty) throw std::runtime_error(name + " declares a picture without pixels");
    if (area(size->width, size->height) > limits::picturePixels)
        throw std::runtime_error(name + " declares " + dims + " pixels; Pindle shows at most " +
                                 std::to_string(limits::picturePixels / 1'000'000) + " megapixels");
}

std::optional<std::string> oversizeWarning(const std::string& bytes, const std::string& name) {
    const std::optional<DeclaredSize> size = declaredSize(bytes);
    if (!size || size->empty || std::max(size->width, size->height) <= 2LL * shownSide)
        return std::nullopt;
    return name + " is " + std::to_string(size->width) + "x" + std::to_string(size->height) +
           " pixels, far larger than the " + std::to_string(shownSide) + " Pindle shows; make it " +
           std::to_string(shownSide) +
           " pixels on its longer side, or put it in own/pictures and pindle-pack build does";
}

}  // namespace pindle::data
