#include "media/shown_size.h"

#include <algorithm>

namespace vantor {

namespace {

// The label and the picture each have a 5 pixel border on every side.
constexpr int labelBorders = 10;
constexpr int pictureBorders = 10;

}  // namespace

PictureBox pictureBox(int panelWidth, int panelHeight, int labelWidth, int max) {
    const int across = panelWidth - labelWidth - labelBorders - pictureBorders;
    const int down = panelHeight - pictureBorders;
    return {std::clamp(across, 1, std::max(1, max)), std::clamp(down, 1, std::max(1, max))};
}

std::pair<int, int> shownSize(int W, int H, PictureBox box) {
    // The product first, then the division, dropping the fraction. A sliver would come out
    // 0 pixels thin, which cannot be scaled to; it stays 1.
    auto part = [](int bound, int side, int other) {
        return std::max(1, static_cast<int>(static_cast<long long>(bound) * side / other));
    };
    // Whichever side reaches its bound first decides: box.width / W against box.height / H.
    if (static_cast<long long>(box.width) * H <= static_cast<long long>(box.height) * W)
        return {box.width, part(box.width, H, W)};
    return {part(box.height, W, H), box.height};
}

}  // namespace vantor
