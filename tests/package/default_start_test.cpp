// The whole road on the default data set: Pindle started in the folder the recipe made shows the
// apple for A and speaks a real, audible "a".
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "e2e/pindle_app.h"
#include "e2e/screen.h"
#include "support/keys.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace pindle_test {
namespace {

// sox prints its statistics on standard error, hence the search in r.err. Without a match the
// result is 0.0, which the caller's threshold treats as silence.
double peak(const fs::path& ogg) {
    RunResult r = run({{"sox", ogg.string(), "-n", "stat"}});
    std::smatch m;
    std::regex maximum(R"(Maximum amplitude:\s*([0-9.]+))");
    return std::regex_search(r.err, m, maximum) ? std::stod(m[1]) : 0.0;
}

TEST(DefaultData, ShowsTheAppleForAAndSpeaksIt) {
    const char* dir = std::getenv("PINDLE_DEFAULT_SET_DIR");
    ASSERT_TRUE(dir && *dir) << "PINDLE_DEFAULT_SET_DIR names the folder make-default-data made";
    const fs::path data = dir;
    XConnection x;
    ASSERT_TRUE(x.hasWindowManager()) << "run under tests/support/with-display";
    KeyboardReset keyboard;
    TempDir scratch("pindle-default");

    PindleApp app(data);
    Window w = app.waitForWindow();
    ASSERT_NE(w, 0u);
    const Rgb black{0, 0, 0};
    const Box square = runsBounds(
        grabWhen(x, w,
                 [&](const Image& img) { return runsBounds(img, black, 400).width() == 960; }),
        black, 400);
    ASSERT_EQ(square.width(), 960) << toString(square);

    pressKey("a");
    ASSERT_TRUE(app.waitForFile("a.ogg")) << app.process().err();
    EXPECT_GT(peak(app.resourceFile("a.ogg")), 0.1) << "a.ogg is silent";

    const Image apple = decodePicture(data / "pictures" / "apple.jpg", scratch.path());
    ASSERT_EQ(apple.pixels.size(), 960u * 960u);
    const Rgb middle = apple.at(480, 480);
    Image shot = grabWhen(x, w, [&](const Image& img) {
        return near(img.at(square.left + 480, square.top + 480), middle, 12);
    });
    KeepOnFailure keep{shot, "default-apple"};
    EXPECT_GT(shownShare(shot, square, apple), 0.99) << "the picture area does not show apple.jpg";

    pressKey("Escape");
    std::optional<int> status = app.waitForExit(10s);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0) << app.process().err();
    EXPECT_EQ(app.process().err(), "");
}

}  // namespace
}  // namespace pindle_test
