// The window on the screen, and the ways it ends: as a user sees them from outside the program.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include "e2e/pindle_app.h"
#include "e2e/screen.h"
#include "support/keys.h"
#include "support/own_screen.h"

namespace pindle_test {
namespace {

class WindowTest : public E2eTest {
  protected:
    void SetUp() override {
        E2eTest::SetUp();
        if (HasFatalFailure()) return;
        work.withSharedData();
        app = std::make_unique<PindleApp>(work.path());
        w = app->waitForWindow();
        ASSERT_NE(w, 0u);
    }

    WorkDir work;
    std::unique_ptr<PindleApp> app;
    Window w = 0;
};

TEST_F(WindowTest, MaximisedUnderItsTitleWithLabelAndBlackSquareOnWhite) {
    XConnection x;
    EXPECT_EQ(x.findWindows(kTitle).size(), 1u);
    EXPECT_EQ(x.title(w), kTitle);
    EXPECT_TRUE(x.maximised(w));

    Box area = x.area(w);
    std::cout << "[ measured ] client area " << toString(area) << "\n";
    // The picture control: 960x960 black, 5 px from the top.
    Image shot = grabWhen(x, w, [](const Image& i) {
        return runsBounds(i, kBlack, 200).width() == 960 &&
               i.at(i.width - 1, i.height - 1) == kWhite;
    });
    KeepOnFailure keep{shot, "window"};
    Box square = runsBounds(shot, kBlack, 200);
    EXPECT_EQ(square.width(), 960) << toString(square);
    EXPECT_EQ(square.height(), 960) << toString(square);
    EXPECT_EQ(square.top, 5) << toString(square);
    EXPECT_EQ(shot.count(kBlack, square), 960L * 960) << "the square is not all black";

    // The label: the only marks left of the square, inside its 5 px border, with the label's
    // right border and the picture's left border (5 + 5) between its text and the square.
    Box column{0, 0, square.left - 1, shot.height - 1};
    Box ink = boundsNot(shot, kWhite, column);
    std::cout << "[ measured ] label text at " << toString(ink) << ", square at "
              << toString(square) << "\n";
    ASSERT_FALSE(ink.empty()) << "no label text left of the square";
    EXPECT_GE(ink.left, 5);
    EXPECT_LE(ink.left, 5 + 3);
    EXPECT_GE(ink.top, 5);
    EXPECT_LT(ink.bottom, 5 + 40) << "the text is not on the first line";
    EXPECT_LE(ink.right, square.left - 11);
    EXPECT_GE(ink.right, square.left - 11 - 3);
    EXPECT_GT(ink.width(), 40) << "too narrow for \"Press a key.\"";

    // Everything else is the white panel, to the edges of the window.
    Box labelColumn{5, 5, square.left - 11, 5 + 960 - 1};
    EXPECT_EQ(
        countNot(shot, kWhite, Box{0, 0, shot.width - 1, shot.height - 1}, {square, labelColumn}),
        0);
    EXPECT_EQ(shot.at(shot.width - 1, shot.height - 1), kWhite);
}

TEST_F(WindowTest, CloseRequestFromWindowManagerEndsWithStatusZero) {
    XConnection x;
    auto asked = std::chrono::steady_clock::now();
    x.requestClose(w);
    std::optional<int> status = app->waitForExit(10s);
    ASSERT_TRUE(status) << "the close request did not end the program";
    std::cout << "[ measured ] ended " << msSince(asked) << " ms after the close request\n";
    EXPECT_EQ(*status, 0) << describeStatus(*status) << "; stderr: " << app->process().err();
    EXPECT_EQ(app->process().out(), "");
    EXPECT_TRUE(x.findWindows(kTitle).empty());
}

TEST_F(WindowTest, EscapeEndsWithStatusZero) {
    auto pressed = std::chrono::steady_clock::now();
    pressKey("Escape");
    std::optional<int> status = app->waitForExit(10s);
    ASSERT_TRUE(status) << "still running " << hangBound(10s).count() << " ms after Escape";
    std::cout << "[ measured ] ended " << msSince(pressed) << " ms after Escape\n";
    EXPECT_EQ(*status, 0) << describeStatus(*status) << "; stderr: " << app->process().err();
    EXPECT_EQ(app->process().out(), "");
    // Escape speaks nothing.
    EXPECT_FALSE(fs::exists(app->resourceFile("zz10.ogg")));
}

// A parent at a terminal stops it with Ctrl+C or kill like any other program; the audio
// library must not swallow those signals.
TEST_F(WindowTest, InterruptAndTerminateEndIt) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        if (!app->process().running()) {
            app = std::make_unique<PindleApp>(work.path());
            app->waitForWindow();
        }
        app->process().signal(sig);
        std::optional<int> status = app->waitForExit(10s);
        ASSERT_TRUE(status) << "still running " << hangBound(10s).count() << " ms after the signal";
        EXPECT_EQ(*status, -sig) << describeStatus(*status);
    }
}

// The panel takes Tab and Return as ordinary keys instead of moving the focus or "activating".
TEST_F(WindowTest, TabAndReturnReachTheKeyHandler) {
    pressKey("Return");
    EXPECT_TRUE(app->waitForFile("return.ogg"))
        << "Return did not speak; stderr: " << app->process().err();
    EXPECT_TRUE(fs::exists(app->resourceFile("zz10.ogg")));
    pressKey("Tab");
    EXPECT_TRUE(app->waitForFile("tab.ogg"))
        << "Tab did not speak; stderr: " << app->process().err();
    // And the focus stayed: a letter after Tab still arrives.
    pressKey("a");
    EXPECT_TRUE(app->waitForFile("a.ogg")) << "stderr: " << app->process().err();
    EXPECT_TRUE(app->process().running());
}

// The X server dies under Pindle (the desktop's session crashed): one line that says so, and the
// status of a failure, without waiting for anything else (nothing is closed on the way out).
TEST_F(E2eTest, ALostDisplayEndsItWithOneLineAndStatusOne) {
    OwnScreen screen(1024, 768);
    WorkDir work;
    work.withSharedData();
    PindleApp app(work.path(), {{"DISPLAY", screen.display()}});
    {
        ScopedEnv display("DISPLAY", screen.display().c_str());
        ASSERT_NE(app.waitForWindow(), 0u);
    }
    screen.killServer();
    const std::optional<int> status = app.waitForExit(5s);
    ASSERT_TRUE(status) << "still running " << hangBound(5s).count() << " ms after the display";
    EXPECT_EQ(*status, 1) << describeStatus(*status);
    const std::string err = app.process().err();
    ASSERT_EQ(lines(err).size(), 1u) << err;
    EXPECT_EQ(err.rfind("Pindle: the display is gone", 0), 0u) << err;
}

}  // namespace
}  // namespace pindle_test
