#include "e2e/screen.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "support/process.h"
#include "support/wait.h"

namespace pindle_test {

namespace {

bool inside(const Box& b, int x, int y) {
    return !b.empty() && x >= b.left && x <= b.right && y >= b.top && y <= b.bottom;
}

}  // namespace

Box runsBounds(const Image& img, Rgb c, int minRun) {
    Box b{img.width, img.height, -1, -1};
    for (int y = 0; y < img.height; ++y) {
        int run = 0;
        // One step past the last column, so that a run touching the right edge is closed too. With
        // width 10, minRun 3 and the colour in columns 7 to 9, x = 10 finds run = 3 and gives left
        // 7, right 9.
        for (int x = 0; x <= img.width; ++x) {
            if (x < img.width && img.at(x, y) == c) {
                ++run;
                continue;
            }
            if (run >= minRun) {
                b.left = std::min(b.left, x - run);
                b.right = std::max(b.right, x - 1);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
            run = 0;
        }
    }
    return b;
}

Box boundsWhere(const Image& img, const Box& within,
                const std::function<bool(Rgb, int, int)>& pick) {
    Box b{img.width, img.height, -1, -1};
    for (int y = std::max(0, within.top); y <= std::min(img.height - 1, within.bottom); ++y)
        for (int x = std::max(0, within.left); x <= std::min(img.width - 1, within.right); ++x)
            if (pick(img.at(x, y), x, y)) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

Box boundsNot(const Image& img, Rgb c, const Box& within) {
    return boundsWhere(img, within, [c](Rgb p, int, int) { return !(p == c); });
}

Box boundsNear(const Image& img, Rgb c, int tolerance) {
    return boundsWhere(img, Box{0, 0, img.width - 1, img.height - 1},
                       [&](Rgb p, int, int) { return near(p, c, tolerance); });
}

Box boundsChanged(const Image& before, const Image& after) {
    // Reads `before` at coordinates taken from `after`, so both shots must have the same size.
    return boundsWhere(after, Box{0, 0, after.width - 1, after.height - 1},
                       [&](Rgb p, int x, int y) { return !(before.at(x, y) == p); });
}

long countNot(const Image& img, Rgb c, const Box& within, const std::vector<Box>& except) {
    long n = 0;
    for (int y = std::max(0, within.top); y <= std::min(img.height - 1, within.bottom); ++y)
        for (int x = std::max(0, within.left); x <= std::min(img.width - 1, within.right); ++x) {
            bool skip = false;
            // Boxes in `except` may overlap: a pixel is skipped once, however many hold it.
            for (const Box& e : except) skip = skip || inside(e, x, y);
            if (!skip && !(img.at(x, y) == c)) ++n;
        }
    return n;
}

Image grabWhen(const XConnection& x, Window w, const std::function<bool(const Image&)>& ready,
               std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + hangBound(timeout);
    Image previous;
    for (;;) {
        Image shot = x.grab(w);
        // Twice the same: a screen caught halfway through a repaint does not count.
        bool settled = shot.width == previous.width && shot.pixels == previous.pixels;
        // The first shot has only an empty image to compare with, so a real one needs a second
        // grab to settle. The deadline is tested after a grab, so even a spent timeout yields a
        // shot, perhaps one that is not ready.
        if ((settled && ready(shot)) || std::chrono::steady_clock::now() >= deadline) return shot;
        previous = std::move(shot);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

Box startPicture(const XConnection& x, Window w) {
    auto black = [](const Image& i) { return runsBounds(i, {0, 0, 0}, 200); };
    return black(grabWhen(x, w, [&](const Image& i) { return black(i).width() == 960; }));
}

// The limit is inclusive: with tolerance 8, a channel of 247 matches 255 and 246 does not.
bool near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

Image decodePicture(const std::filesystem::path& file, const std::filesystem::path& scratch,
                    int side) {
    const std::filesystem::path raw = scratch / "picture.rgb";
    runChecked({"convert", file.string(), "-depth", "8", "rgb:" + raw.string()});
    std::ifstream in(raw, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    Image img;
    if (bytes.size() != std::size_t(side) * side * 3) return img;
    img.width = side;
    img.height = side;
    for (size_t i = 0; i < bytes.size(); i += 3)
        img.pixels.push_back(Rgb{static_cast<std::uint8_t>(bytes[i]),
                                 static_cast<std::uint8_t>(bytes[i + 1]),
                                 static_cast<std::uint8_t>(bytes[i + 2])});
    return img;
}

double shownShare(const Image& shot, const Box& at, const Image& picture, int tolerance) {
    if (picture.pixels.empty()) return 0;
    long same = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            same += at.left + x < shot.width && at.top + y < shot.height &&
                    near(shot.at(at.left + x, at.top + y), picture.at(x, y), tolerance);
    return double(same) / double(picture.pixels.size());
}

}  // namespace pindle_test
