// Pindle on screens of other sizes than the shared display's: each case starts its own Xvfb with
// openbox, and the picture must be whole on it: 960 where the screen holds the label and the
// picture side by side, smaller and whole where it does not, and on a desktop scaled by two.
#include <gtest/gtest.h>

#include "e2e/pindle_app.h"
#include "e2e/screen.h"
#include "support/keys.h"
#include "support/own_screen.h"

namespace pindle_test {
namespace {

struct ScreenCase {
    const char* name;
    int width, height;
    int scale;         // GDK_SCALE: device pixels per pixel of the toolkit
    bool holdsTheRow;  // room for the label, the 960 picture and their borders
};
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class Screens : public testing::TestWithParam<ScreenCase> {};

// The butterfly (100x200, green | yellow) is taller than wide, so the panel's height decides its
// size on every screen here that does not hold the row: all but the borders.
TEST_P(Screens, TheWholePictureIsOnTheScreen) {
    const ScreenCase& c = GetParam();
    OwnScreen screen(c.width, c.height);
    ScopedEnv display("DISPLAY", screen.display().c_str());
    XConnection x;
    KeyboardReset keyboard;
    WorkDir work;
    work.withSharedData();
    Env env;
    if (c.scale != 1) env["GDK_SCALE"] = std::to_string(c.scale);
    PindleApp app(work.path(), env);
    const Window w = app.waitForWindow();
    ASSERT_NE(w, 0u);

    const Box area = x.area(w);
    std::cout << "[ measured ] " << c.name << ": client area " << toString(area) << "\n";
    ASSERT_GE(area.left, 0);
    ASSERT_GE(area.top, 0);
    ASSERT_LT(area.right, c.width);
    ASSERT_LT(area.bottom, c.height);
    const int border = 5 * c.scale;
    // What the panel leaves for the picture below and above it, in device pixels; 960 at most. A
    // scaled window of an odd height in device pixels is half a pixel taller in the toolkit's,
    // rounded up: the bottom border then loses a device pixel, the picture nothing.
    const int panelHeight = (area.height() + c.scale - 1) / c.scale;
    const int side = c.holdsTheRow ? 960 * c.scale : (panelHeight - 10) * c.scale;
    const int bottomBorder = border - (panelHeight * c.scale - area.height());

    // The black square before any letter follows the same rule.
    Image start =
        grabWhen(x, w, [&](const Image& i) { return boundsNear(i, kBlack, 8).height() == side; });
    KeepOnFailure keepStart{start, std::string("start-") + c.name};
    const Box square = boundsNear(start, kBlack, 8);
    EXPECT_EQ(square.height(), side) << toString(square);
    EXPECT_EQ(square.width(), side) << toString(square);
    EXPECT_EQ(square.top, border) << toString(square);

    pressKey("b");
    Image shot = grabWhen(x, w, [&](const Image& i) {
        return boundsNear(i, kGreen, 8).height() == side &&
               boundsNear(i, kYellow, 8).height() == side;
    });
    KeepOnFailure keep{shot, c.name};
    const Box green = boundsNear(shot, kGreen, 8), yellow = boundsNear(shot, kYellow, 8);
    std::cout << "[ measured ] " << c.name << ": butterfly at " << toString(green) << " + "
              << toString(yellow) << "\n";
    const Box picture{green.left, green.top, yellow.right, yellow.bottom};
    EXPECT_EQ(picture.height(), side) << toString(picture);
    EXPECT_NEAR(picture.width(), side / 2, c.scale) << toString(picture);
    EXPECT_NEAR(green.width(), side / 4, c.scale + 1);
    EXPECT_EQ(green.top, yellow.top);
    EXPECT_EQ(picture.top, border);
    EXPECT_LE(picture.bottom, area.height() - 1 - bottomBorder) << "cut at the bottom";
    EXPECT_LE(picture.right, area.width() - 1 - border) << "cut at the right";
    // Its four corners, inside the window and so on the screen.
    const int in = c.scale;  // past an edge the scaling blends with the white around it
    EXPECT_TRUE(near(shot.at(picture.left + in, picture.top + in), kGreen, 8));
    EXPECT_TRUE(near(shot.at(picture.left + in, picture.bottom - in), kGreen, 8));
    EXPECT_TRUE(near(shot.at(picture.right - in, picture.top + in), kYellow, 8));
    EXPECT_TRUE(near(shot.at(picture.right - in, picture.bottom - in), kYellow, 8));

    pressKey("Escape");
    const auto status = app.waitForExit();
    ASSERT_TRUE(status) << "Escape did not end Pindle";
    EXPECT_EQ(*status, 0) << app.process().err();
}

INSTANTIATE_TEST_SUITE_P(Pindle, Screens,
                         testing::Values(ScreenCase{"Desktop1920x1080", 1920, 1080, 1, true},
                                         ScreenCase{"Laptop1366x768", 1366, 768, 1, false},
                                         ScreenCase{"Laptop1280x720", 1280, 720, 1, false},
                                         ScreenCase{"Netbook1024x600", 1024, 600, 1, false},
                                         ScreenCase{"Scaled2560x1440", 2560, 1440, 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pindle_test
