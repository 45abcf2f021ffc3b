// The desktop's own shortcuts and the title bar under openbox's default bindings: while Pindle
// runs they reach Pindle, not the desktop; once Escape has ended it, the desktop has them back.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "e2e/pindle_app.h"
#include "support/keys.h"

namespace pindle_test {
namespace {

// Another program's window on the same desktop, for the window manager to switch to.
class OtherWindow {
  public:
    explicit OtherWindow(const std::string& title)
        : process_(ProcessOptions{{"xlogo", "-title", title}}) {
        XConnection x;
        if (!waitUntil([&] { return x.findWindow(title) != 0 || !process_.running(); }, 10s) ||
            !process_.running())
            throw std::runtime_error("xlogo did not show \"" + title + "\": " + process_.err());
        window_ = x.findWindow(title);
    }
    Window window() const { return window_; }

  private:
    Process process_;
    Window window_ = 0;
};

bool hidden(const XConnection& x, Window w) {
    auto s = x.wmState(w);
    return std::find(s.begin(), s.end(), "_NET_WM_STATE_HIDDEN") != s.end();
}

class HoldTest : public E2eTest {
  protected:
    void SetUp() override {
        E2eTest::SetUp();
        if (HasFatalFailure()) return;
        work.withSharedData();
    }

    // Still running, shown, maximised and the active window: what a child sees as "Pindle stayed".
    void expectStayed(const std::string& after) {
        SCOPED_TRACE("after " + after);
        XConnection x;
        // Give the window manager the time to act on the key, had it received it.
        EXPECT_FALSE(
            waitUntil([&] { return !app->process().running() || x.activeWindow() != w; }, 1500ms))
            << "active window is now " << x.activeWindow();
        ASSERT_TRUE(app->process().running()) << describeStatus(*app->process().status());
        EXPECT_EQ(x.activeWindow(), w);
        EXPECT_TRUE(x.maximised(w));
        EXPECT_FALSE(hidden(x, w));
    }

    KeyboardReset keys;
    WorkDir work;
    std::unique_ptr<PindleApp> app;
    Window w = 0;
};

TEST_F(HoldTest, DesktopShortcutsAndTheCloseButtonStayInPindleUntilEscape) {
    OtherWindow first("Other one"), second("Other two");
    app = std::make_unique<PindleApp>(work.path());
    w = app->waitForWindow();
    ASSERT_NE(w, 0u);
    XConnection x;
    ASSERT_TRUE(waitUntil([&] { return x.keyboardHeld(); }, 10s, 100ms))
        << "nobody holds the keyboard";

    // openbox's default bindings for each (close, next window, show the desktop, the window menu,
    // the desktop to the left, desktop 1), and the sound of the key that Pindle answers.
    const std::pair<const char*, const char*> shortcuts[] = {
        {"alt+F4", "f4.ogg"},       {"alt+Tab", "tab.ogg"},        {"super+d", "d.ogg"},
        {"alt+space", "space.ogg"}, {"ctrl+alt+Left", "left.ogg"}, {"super+F1", "f1.ogg"},
    };
    for (auto [keys, sound] : shortcuts) {
        pressKey(keys);
        expectStayed(keys);
        EXPECT_TRUE(app->waitForFile(sound))
            << keys << " was not answered; " << app->process().err();
    }
    for (const char* modifier : {"alt.ogg", "windows.ogg", "control.ogg"})
        EXPECT_TRUE(fs::exists(app->resourceFile(modifier))) << modifier;

    // The close button: the last one on the right of openbox's title bar.
    const Box frame = x.frame(w), area = x.area(w);
    const int titleHeight = area.top - frame.top;
    ASSERT_GT(titleHeight, 4) << "no title bar: frame " << toString(frame);
    const int bx = frame.right - titleHeight / 2, by = frame.top + titleHeight / 2;
    runChecked({"xdotool", "mousemove", std::to_string(bx), std::to_string(by), "click", "1"});
    EXPECT_TRUE(x.pointerHidden()) << "the pointer shows over the title bar";
    expectStayed("a click on the close button at " + std::to_string(bx) + "," + std::to_string(by));

    runChecked({"xdotool", "mousemove", std::to_string(area.left + area.width() / 2),
                std::to_string(area.top + area.height() / 2)});
    EXPECT_TRUE(x.pointerHidden()) << "the pointer shows over the window";

    pressKey("Escape");
    std::optional<int> status = app->waitForExit(10s);
    ASSERT_TRUE(status) << "still running after Escape";
    EXPECT_EQ(*status, 0) << describeStatus(*status) << "; stderr: " << app->process().err();
    EXPECT_FALSE(x.pointerHidden()) << "the pointer stayed hidden after Pindle ended";
    EXPECT_EQ(app->process().err().find("cannot hold"), std::string::npos) << app->process().err();

    // The desktop's keys are its own again: Alt+Tab goes from one of the other windows to the
    // other.
    Window before = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            before = x.activeWindow();
            return before == first.window() || before == second.window();
        },
        10s))
        << "neither other window became active; active: " << before;
    EXPECT_FALSE(x.keyboardHeld());
    pressKey("alt+Tab");
    EXPECT_TRUE(waitUntil(
        [&] {
            Window now = x.activeWindow();
            return now != before && (now == first.window() || now == second.window());
        },
        10s))
        << "Alt+Tab did not switch windows after Pindle ended; active: " << x.activeWindow();
}

TEST_F(HoldTest, WhileAnotherProgramHoldsTheKeyboardItRunsSaysSoOnceAndTakesItLater) {
    auto other = std::make_unique<KeyboardHolder>();
    app = std::make_unique<PindleApp>(work.path());
    w = app->waitForWindow();
    ASSERT_NE(w, 0u);
    const std::string line =
        "Pindle: cannot hold the keyboard: another program holds it; a key may reach the desktop\n";
    ASSERT_TRUE(
        waitUntil([&] { return app->process().err().find(line) != std::string::npos; }, 10s))
        << "stderr: " << app->process().err();
    // Long enough for a few of the one-second retries to fail, quietly.
    std::this_thread::sleep_for(2500ms);
    EXPECT_TRUE(app->process().running());
    EXPECT_EQ(app->process().err(), line);

    other.reset();
    const auto freed = std::chrono::steady_clock::now();
    XConnection x;
    // Every look grabs the keyboard for a moment; not too often, or Pindle's tries meet them.
    EXPECT_TRUE(waitUntil([&] { return x.keyboardHeld(); }, 10s, 100ms))
        << "Pindle did not take the keyboard once it was free";
    std::cout << "[ measured ] held " << msSince(freed) << " ms after the other program let go\n";
    pressKey("alt+F4");
    expectStayed("Alt+F4");
    EXPECT_TRUE(app->waitForFile("f4.ogg")) << app->process().err();
    EXPECT_EQ(app->process().err(), line);

    pressKey("Escape");
    std::optional<int> status = app->waitForExit(10s);
    ASSERT_TRUE(status) << "still running after Escape";
    EXPECT_EQ(*status, 0) << describeStatus(*status);
}

// Hidden (minimised by another program: the X server ends a grab whose window is unmapped) and
// shown again: Pindle holds the keyboard again.
TEST_F(HoldTest, ShownAgainItHoldsTheKeyboardAgain) {
    app = std::make_unique<PindleApp>(work.path());
    w = app->waitForWindow();
    ASSERT_NE(w, 0u);
    XConnection x;
    ASSERT_TRUE(waitUntil([&] { return x.keyboardHeld(); }, 10s, 250ms));
    runChecked({"xdotool", "windowminimize", "--sync", std::to_string(w)});
    EXPECT_TRUE(waitUntil([&] { return !x.keyboardHeld(); }, 10s, 250ms))
        << "the keyboard stayed held while the window was hidden";
    runChecked({"xdotool", "windowactivate", "--sync", std::to_string(w)});
    EXPECT_TRUE(waitUntil([&] { return x.keyboardHeld(); }, 10s, 250ms))
        << "shown again, the window did not take the keyboard back";
    pressKey("alt+F4");
    expectStayed("Alt+F4");
    pressKey("Escape");
    EXPECT_TRUE(app->waitForExit(10s));
}

}  // namespace
}  // namespace pindle_test
