// The parent's choice that Escape ends Pindle only when held for two seconds (the data folder's
// settings file, as Studio writes it): taps amid mashing, with or without Ctrl, leave it running
// and answering; a two-second hold ends it with status 0. Without the choice Escape ends it at
// once.
#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "e2e/pindle_app.h"
#include "support/keys.h"

namespace pindle_test {
namespace {

// Pindle on the shared data with the parent's choice made, its window shown.
class EscapeHeldTest : public E2eTest {
  protected:
    void SetUp() override {
        E2eTest::SetUp();
        if (HasFatalFailure()) return;
        work_.withSharedData();
        writeText(work_ / "settings", "escape-ends-only-when-held = yes\n");
        app_ = std::make_unique<PindleApp>(work_.path());
        ASSERT_NE(app_->waitForWindow(), 0u);
    }

    KeyboardReset reset_;
    WorkDir work_;
    std::unique_ptr<PindleApp> app_;
};

TEST_F(EscapeHeldTest, TappedEscapeIsAKeyHeldTwoSecondsItEnds) {
    PindleApp& app = *app_;
    const char* letters = "qwertyuiopasdfghjklzxcvbnm";
    for (int i = 0; i < 50; ++i)
        pressKeys({std::string(1, letters[i % 26]), i % 5 == 4 ? "ctrl+Escape" : "Escape", "3"});
    ASSERT_FALSE(app.waitForExit(2s)) << "a tapped Escape ended it";
    // Still answering: the first letter it has not said yet.
    pressKey("1");
    EXPECT_TRUE(app.waitForFile("1.ogg"));
    EXPECT_TRUE(app.process().running());

    holdKey("Escape", 2500ms);
    const std::optional<int> status = app.waitForExit(10s);
    ASSERT_TRUE(status) << "Escape held for two seconds did not end it";
    EXPECT_EQ(*status, 0) << describeStatus(*status);
}

class EscapeNotHeldTest : public E2eTest {};

TEST_F(EscapeNotHeldTest, WithoutTheChoiceEscapeEndsItAtOnce) {
    for (const char* settings : {"", "escape-ends-only-when-held = no\n"}) {
        SCOPED_TRACE(settings);
        KeyboardReset reset;
        WorkDir work;
        work.withSharedData();
        if (*settings) writeText(work / "settings", settings);
        PindleApp app(work.path());
        ASSERT_NE(app.waitForWindow(), 0u);
        pressKey("Escape");
        const std::optional<int> status = app.waitForExit(10s);
        ASSERT_TRUE(status) << "Escape did not end it";
        EXPECT_EQ(*status, 0) << describeStatus(*status);
    }
}

// Pindle stopped while Escape goes down, as a window busy with a row of photos is, so that it
// reaches the press late: a tap of 1.5 s is a key still, and a hold of 4.2 s ends Pindle though
// the window heard of it only for its last second. No auto-repeat: only the press and the release
// tell the window of the hold.
TEST_F(EscapeHeldTest, AHoldReachedLateCountsFromWhenTheKeyWentDown) {
    NoAutoRepeat noRepeat;
    PindleApp& app = *app_;
    pressKey("shift");  // reached at once
    ASSERT_TRUE(app.waitForFile("shift.ogg"));

    app.process().signal(SIGSTOP);
    holdKey("Escape", 1500ms);
    std::this_thread::sleep_for(1700ms);
    app.process().signal(SIGCONT);
    pressKey("1");
    EXPECT_TRUE(app.waitForFile("1.ogg")) << app.process().err();
    ASSERT_TRUE(app.process().running()) << "a tap of 1.5 s reached late ended it";

    // Held 4.2 s, the press reached 3.2 s late: a second after the window first hears of it.
    app.process().signal(SIGSTOP);
    runChecked({"xdotool", "keydown", "Escape"});
    std::this_thread::sleep_for(3200ms);
    app.process().signal(SIGCONT);
    std::this_thread::sleep_for(1s);
    runChecked({"xdotool", "keyup", "Escape"});
    const std::optional<int> status = app.waitForExit(10s);
    ASSERT_TRUE(status) << "a hold of 4.2 s reached 3.2 s late did not end it";
    EXPECT_EQ(*status, 0) << describeStatus(*status);
}

}  // namespace
}  // namespace pindle_test
