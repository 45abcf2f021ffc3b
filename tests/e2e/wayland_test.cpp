// Pindle on Wayland, natively (no Xwayland), under a headless sway with bindings that close the
// focused window: while Pindle runs they reach Pindle, not sway; Escape still ends it. Keys come
// from wtype, a virtual keyboard of the compositor's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include "e2e/pindle_app.h"
#include "support/headless_sway.h"

namespace pindle_test {
namespace {

// Pindle started under a sway of its own, its window focused there.
class Wayland : public testing::Test {
  protected:
    void SetUp() override {
        if (const std::string tool = HeadlessSway::missingTool(); !tool.empty())
            GTEST_SKIP() << tool << " is not installed (scripts/install-deps test)";
        sway_ = std::make_unique<HeadlessSway>();
        if (std::string why = sway_->failure(); !why.empty())
            GTEST_SKIP() << "headless sway cannot run here: " << why;
        work_.withSharedData();
        if (!settings_.empty()) writeText(work_ / "settings", settings_);
        app_ = std::make_unique<PindleApp>(work_.path(), sway_->clientEnv());
        ASSERT_TRUE(waitUntil(
            [&] { return sway_->focusOf(kTitle) == "[true]" || !app_->process().running(); }, 15s))
            << "Pindle's window is not focused in sway: " << sway_->focusOf(kTitle)
            << "; stderr: " << app_->process().err();
        ASSERT_TRUE(app_->process().running()) << app_->process().err();
    }

    std::string settings_;  // the data folder's settings file, when not empty
    std::unique_ptr<HeadlessSway> sway_;
    WorkDir work_;
    std::unique_ptr<PindleApp> app_;
};

TEST_F(Wayland, SwaysCloseBindingsReachPindleAndEscapeEndsIt) {
    HeadlessSway& sway = *sway_;
    PindleApp& app = *app_;
    // sway's kill binding, then Alt+F4 (also bound to kill), then a letter. wtype's -M only sets
    // the modifiers' state, without a key event of their own, so Pindle answers Q and F4 alone.
    sway.type({"-M",  "logo", "-M",  "shift", "-k", "q",  "-m",  "shift", "-m",  "logo", "-s",
               "500", "-M",   "alt", "-k",    "F4", "-m", "alt", "-s",    "500", "-k",   "a"});
    EXPECT_TRUE(app.waitForFile("a.ogg")) << "A was not answered; " << app.process().err();
    EXPECT_TRUE(app.waitForFile("f4.ogg")) << "F4 was not answered; " << app.process().err();
    EXPECT_TRUE(app.waitForFile("q.ogg")) << "Q was not answered; " << app.process().err();
    ASSERT_TRUE(app.process().running())
        << "a binding ended it: " << describeStatus(*app.process().status());
    EXPECT_EQ(sway.focusOf(kTitle), "[true]");

    sway.type({"-k", "Escape"});
    std::optional<int> status = app.waitForExit(10s);
    ASSERT_TRUE(status) << "still running after Escape";
    EXPECT_EQ(*status, 0) << describeStatus(*status) << "; stderr: " << app.process().err();
    EXPECT_EQ(sway.focusOf(kTitle), "[]");
}

// The compositor gone under Pindle (it crashed, or the session ended without a word) is the
// display gone, as on X11: Pindle's own line, the last, and status 1, which the launcher knows.
TEST_F(Wayland, ALostCompositorEndsItWithPindlesLineAndStatusOne) {
    HeadlessSway& sway = *sway_;
    PindleApp& app = *app_;
    // While keys come, so that Pindle may be in the middle of one, its requests still unsent.
    std::vector<std::string> mash{"wtype", "-k", "KP_Add", "-s", "300"};
    for (const char* key : {"a", "b", "d", "1", "2", "a", "b", "d", "3", "4"})
        mash.insert(mash.end(), {"-k", key, "-s", "20"});
    Process keys(ProcessOptions{mash, {}, sway.clientEnv()});
    ASSERT_TRUE(app.waitForFile("a.ogg")) << app.process().err();
    sway.crash();
    const std::optional<int> status = app.waitForExit(5s);
    ASSERT_TRUE(status) << "still running " << hangBound(5s).count() << " ms after the compositor";
    EXPECT_EQ(*status, 1) << describeStatus(*status);
    const std::vector<std::string> said = lines(app.process().err());
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), "Pindle: the display is gone; start Pindle again from the desktop")
        << app.process().err();
}

// The parent's choice that only a held Escape ends Pindle, natively on Wayland, where GDK repeats
// a held key itself with the press's time stamp. wtype's keyboard stamps no time (0), so the hold
// counts from when the window reaches each key: a second's hold is a key; 2.5 s end Pindle.
class WaylandHeldEscape : public Wayland {
  protected:
    WaylandHeldEscape() { settings_ = "escape-ends-only-when-held = yes\n"; }
};

TEST_F(WaylandHeldEscape, EndsPindleOnlyWhenHeldTwoSeconds) {
    sway_->type({"-P", "Escape", "-s", "1000", "-p", "Escape", "-s", "300", "-k", "a"});
    EXPECT_TRUE(app_->waitForFile("a.ogg")) << app_->process().err();
    ASSERT_TRUE(app_->process().running()) << "a hold of one second ended it";
    sway_->type({"-P", "Escape", "-s", "2500", "-p", "Escape"});
    const std::optional<int> status = app_->waitForExit(10s);
    ASSERT_TRUE(status) << "a hold of 2.5 s did not end it";
    EXPECT_EQ(*status, 0) << describeStatus(*status) << "; stderr: " << app_->process().err();
}

}  // namespace
}  // namespace pindle_test
