// Finding the parts of Pindle's window in a screenshot.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>

#include "support/x11.h"

namespace pindle_test {

// The box around every horizontal run of at least `minRun` pixels of colour `c`: a filled shape,
// leaving out text and other thin marks of the same colour.
Box runsBounds(const Image& img, Rgb c, int minRun);

// The box around every pixel inside `within` that `pick` takes (its colour, x and y).
Box boundsWhere(const Image& img, const Box& within,
                const std::function<bool(Rgb, int, int)>& pick);

// The box around every pixel that is not `c`, inside `within`.
Box boundsNot(const Image& img, Rgb c, const Box& within);

// The box around every pixel within `tolerance` of `c` in each channel (scaled pictures blend
// their edges).
Box boundsNear(const Image& img, Rgb c, int tolerance);

// The box around every pixel that differs between two shots of the same size.
Box boundsChanged(const Image& before, const Image& after);

// Pixels inside `within` but outside every box of `except` that are not `c`.
long countNot(const Image& img, Rgb c, const Box& within, const std::vector<Box>& except);

// Screenshots of `w` every 50 ms until one equals the one before and `ready` holds for it (that one
// is returned) or hangBound(timeout) has passed (the last one is returned, for the test to report
// what it shows). The program paints after it has handled an event, so a test looks for the result
// instead of sleeping.
Image grabWhen(const XConnection& x, Window w, const std::function<bool(const Image&)>& ready,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Where Pindle's picture control is on its window `w`: the box of the black picture it shows at
// start, once that is on the screen (grabWhen's wait; the box is another width when it never is).
Box startPicture(const XConnection& x, Window w);

// Whether two colours differ by at most `tolerance` in every channel (for JPEG pictures).
bool near(Rgb a, Rgb b, int tolerance);

// A square picture file of `side` pixels as ImageMagick decodes it (a decoder that is not the
// program's), through a file in `scratch`; empty when it is not that size.
Image decodePicture(const std::filesystem::path& file, const std::filesystem::path& scratch,
                    int side = 960);

// The share of `picture`'s pixels that `shot` shows within `tolerance`, `picture`'s top left at
// `at`'s.
double shownShare(const Image& shot, const Box& at, const Image& picture, int tolerance = 12);

}  // namespace pindle_test
